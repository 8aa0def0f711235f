#pragma once
// Reads the body-as-text answer of login, registerAccount and getUser.

#include "user.h"

namespace account {

// The record built from the answer's "user". Raises JsonFailure carrying the decoded
// answer when it has "success": false (its "message", and "key" on a refused sign-up,
// are what the caller shows); NotJsonError when the body is not JSON; DecodeError when
// the answer is not an object or its "user" is no valid record. An answer without
// "success" counts as a success.
User readUserResponse(const QString &body);

}  // namespace account
