#pragma once

#include <QFileDevice>
#include <QString>

// Files and folders that hold the clinic's data (members, medical records)
// or a secret (the database password) are their owner's alone: no other user
// of the machine reads them.
namespace OwnerOnly {

constexpr QFileDevice::Permissions FileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions FolderMode = FileMode | QFileDevice::ExeOwner;

// Creates a missing `folder` owner-only (missing parents as usual). An
// existing folder is left as it is. True when the folder exists afterwards.
bool makeFolder(const QString &folder);

// Creates a missing `file` empty and owner-only, so that what is written into
// it later never shows to others, not even for a moment: a new SQLite
// database, whose journal and log take its mode. An existing file is left as
// it is. True when the file exists afterwards.
bool createFile(const QString &file);

}
