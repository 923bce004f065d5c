#pragma once

#include <QString>

namespace Storage {

// Where a settings document keeps its file.
enum Scope {
    UserScope = 0,
    AppScope = 1,
    ReadOnlyScope = 2,
    FileScope = 3,
    NoScope = 4,
};

// When a settings document loads and saves its file by itself.
enum AutoSync {
    LoadAndSave = 0,
    NoSync = 1,
    LoadOnly = 2,
};

// The per-user and the program-data settings folders, each ending in "/".
QString GetUserScopePath();
QString GetAppScopePath();

namespace Private {

// The folder of a user, program-data or read-only document, ending in "/"; empty otherwise.
QString ScopeFolder(Scope scope);

} // namespace Private

} // namespace Storage
