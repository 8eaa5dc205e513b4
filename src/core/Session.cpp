/*
 * Keeps the one process-wide Session; reset() overwrites it in place.
 */
#include "core/Session.h"

namespace {
Session g_session;
}

Session &Session::current()
{
    return g_session;
}

void Session::reset()
{
    g_session = Session();
}
