#pragma once
// Writes JSON text for answers and events. nlohmann's dump checks every byte of every
// string as UTF-8, which dominates large answers; the values here come from QString and
// are valid already, so strings are copied in runs between the bytes that need escaping.

#include "http.h"

#include <string>

namespace dev {

void writeJson(const Json &value, std::string &out);
std::string serializeJson(const Json &value);
// A JSON string of `text` (UTF-8), escaped where JSON needs it.
void writeJsonString(std::string_view text, std::string &out);

// A value already written as JSON text, for answers rendered straight to text: writeJson
// copies it as it is. Only for values that go to writeJson and nowhere else.
Json rawJson(const std::string &text);

}  // namespace dev
