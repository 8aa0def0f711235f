#pragma once
// How long to wait before reconnecting after the n-th consecutive failure: a random
// time in [min(max(250, (n-1)*2000), 25000), min(500 + n*2000, 25000)) milliseconds, so
// many clients that lost the service at once do not return at once.

#include <chrono>

namespace chatkit {

std::chrono::milliseconds reconnectDelay(int failures);
// How long to wait before calling the service again after the n-th consecutive failed
// answer on a healthy socket: a random time in [base/2, base), base = 500 ms doubled per
// failure up to 10 s. Shorter than a reconnect's: the service is there, only busy.
std::chrono::milliseconds retryDelay(int failures);
// The same with a given random fraction in [0, 1), for tests.
std::chrono::milliseconds reconnectDelay(int failures, double fraction);

}  // namespace chatkit
