#pragma once

// A fresh clinic database filled with the generated history, on the engine
// the run is set for, for benchmarks that time reads and draws on it.
#include "BareBeside.h"
#include "app/AllMigrations.h"
#include "core/Settings.h"
#include "core/db/Schema.h"
#include "data/ClinicData.h"
#include "support/DbFixture.h"

#include <QTemporaryDir>

struct FilledServer {
    QTemporaryDir dir;
    TempProgramFolder folder;
    Settings settings;
    db::Database db;
    ClinicData::Scale scale = bare::small() ? ClinicData::Scale::small() : ClinicData::Scale::full();
    explicit FilledServer(const QString &connection) : db(connection)
    {
        Settings::setInstance(&settings);
        registerAllMigrations();
        db::ConnectParams p = TestEngine::freshServer(dir.path());
        if (p.engine == db::Engine::SQLite) p.sqliteFile = dir.filePath(QStringLiteral("bench.db"));
        db.open(p);
        db::migrate(db, db::registeredMigrations(db::Side::Server));
        ClinicData::fill(db, scale);
    }
    ~FilledServer() { TestEngine::dispose(db); }
};
