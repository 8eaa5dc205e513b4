#pragma once

// Puts the member-card screens under their menu items.
void registerMembersScreens();
