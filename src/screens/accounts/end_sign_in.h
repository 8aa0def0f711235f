#pragma once
// Ending the member's sign-in on this device (sign-out, account deletion): the member's
// unsent drafts are forgotten, the secure store is cleared and the top navigator shows only
// the login page. The home route leaves with that, and with it the member's chat and feed
// clients, which are disconnected and disposed in the background (signed_in_clients.h).

#include <QCoroTask>

class Scope;

QCoro::Task<> endSignIn(Scope *scope);
