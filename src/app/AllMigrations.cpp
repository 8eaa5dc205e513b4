#include "app/AllMigrations.h"

#include "admin/ParameterSchema.h"
#include "core/CoreSchema.h"
#include "members/MembersSchema.h"

void registerAllMigrations()
{
    registerCoreMigrations();
    registerParameterMigrations();
    registerMembersMigrations();
}
