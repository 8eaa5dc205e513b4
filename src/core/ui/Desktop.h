#pragma once

#include <QString>
#include <functional>

// Files and folders handed to the desktop's own programs (file manager,
// spreadsheet program). Tests install a fake so that nothing is started.
class Desktop {
public:
    struct Hooks {
        // Opens a local file or folder with its associated program; false on failure.
        std::function<bool(const QString &path)> open;
        // Whether a program is associated with the MIME type.
        std::function<bool(const QString &mimeType)> hasProgramFor;
    };

    static bool open(const QString &path);
    static bool hasProgramFor(const QString &mimeType);

    // Empty hooks put the real desktop back.
    static void install(Hooks hooks);
};
