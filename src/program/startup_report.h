#pragma once
// For the start-up benchmark: once the main page of a restored sign-in is first drawn,
// print "startup home_drawn_ms=N rss_kib=M" (time since the process started) and quit.
// A start that ends on the login page prints "startup login_page" and quits.

class MyAppState;
class QQuickWindow;

void reportStartupAndQuit(MyAppState *shell, QQuickWindow *window);

// This process's resident memory in KiB (Linux), or -1.
long long residentKiB();
// The part of it that is the process's own (heap and anonymous maps, not the pages of
// shared libraries and mapped files), or -1.
long long privateResidentKiB();
