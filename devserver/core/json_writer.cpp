/*
 * Writes a Json tree as compact JSON text by recursion, appending everything to one string.
 * Strings are copied in unescaped runs; integers go through to_chars and floats through nlohmann's
 * dump. Binary values hold JSON text made by rawJson and are appended byte for byte. serializeJson
 * and writeJsonString are thin entry points over the same two writers.
 */
#include "json_writer.h"

#include <array>
#include <charconv>
#include <cstring>

namespace dev {

namespace {

// Bytes that JSON strings cannot hold as they are: controls, the quote and the backslash.
constexpr std::array<bool, 256> kEscaped = [] {
    // Marks bytes 0x00 to 0x1F, the quote and the backslash. DEL and bytes of 0x80 and up pass
    // through, which leaves UTF-8 sequences intact.
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[size_t(c)] = true;
    table['"'] = table['\\'] = true;
    return table;
}();

void writeString(std::string_view text, std::string &out) {
    static const char kHex[] = "0123456789abcdef";
    out.push_back('"');
    // runStart marks the first byte not yet copied. For a"b, the run "a" is copied, then \" is
    // written, and the tail "b" is copied after the loop.
    size_t runStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!kEscaped[c])
            continue;
        out.append(text.substr(runStart, i - runStart));
        runStart = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    out.append(text.substr(runStart));
    out.push_back('"');
}

template <typename Int>
void writeInteger(Int value, std::string &out) {
    // 24 bytes hold any 64-bit value: the minimum signed value and the maximum unsigned value each
    // take 20 characters.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace

void writeJson(const Json &value, std::string &out) {
    switch (value.type()) {
    case Json::value_t::object: {
        out.push_back('{');
        bool first = true;
        for (const auto &[key, item] : value.items()) {
            if (!first)
                out.push_back(',');
            first = false;
            writeString(key, out);
            out.push_back(':');
            writeJson(item, out);
        }
        out.push_back('}');
        break;
    }
    case Json::value_t::array: {
        out.push_back('[');
        bool first = true;
        for (const Json &item : value) {
            if (!first)
                out.push_back(',');
            first = false;
            writeJson(item, out);
        }
        out.push_back(']');
        break;
    }
    // get_ref reads the stored string in place instead of copying it out.
    case Json::value_t::string: writeString(value.get_ref<const std::string &>(), out); break;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_integer: writeInteger(value.get<std::int64_t>(), out); break;
    case Json::value_t::number_unsigned: writeInteger(value.get<std::uint64_t>(), out); break;
    // Rare in answers; nlohmann's shortest round-trip form is kept.
    case Json::value_t::number_float: out += value.dump(); break;
    case Json::value_t::null:
    case Json::value_t::discarded: out += "null"; break;
    // The bytes are written with no checks and no escaping, so they must already be valid JSON
    // text.
    case Json::value_t::binary: {
        const auto &text = value.get_binary();
        out.append(reinterpret_cast<const char *>(text.data()), text.size());
        break;
    }
    }
}

void writeJsonString(std::string_view text, std::string &out) {
    writeString(text, out);
}

Json rawJson(const std::string &text) {
    // Json::binary takes a byte vector, so the text's bytes are copied into one.
    std::vector<std::uint8_t> bytes(text.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    return Json::binary(std::move(bytes));
}

std::string serializeJson(const Json &value) {
    std::string out;
    // The reservation saves early reallocations for small answers.
    out.reserve(256);
    writeJson(value, out);
    return out;
}

}  // namespace dev
