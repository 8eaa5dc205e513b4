#pragma once

namespace db { class Database; }

// The connection dies under the program (the server ended it, or the network
// went) and stays away: the layer's own reconnecting fails too, so every later
// statement on it fails until reconnect().
void loseConnection(db::Database &db);
void reconnect(db::Database &db);
