#include "app/AllMigrations.h"

#include "admin/ParameterSchema.h"
#include "core/CoreSchema.h"

void registerAllMigrations()
{
    registerCoreMigrations();
    registerParameterMigrations();
}
