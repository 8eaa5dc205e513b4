#pragma once

// Loads Qt's own Chinese texts, so standard buttons and dialogs (file, print,
// preview) read as the rest of the program, whatever the workstation's
// locale. False when the translation files are missing.
bool installChineseTranslations();
