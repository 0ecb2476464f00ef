// The library dialogs and the configuration list of the data-add page,
// registered with its openers.
#pragma once

// Once at start-up, before a drawing window opens: 33007 and 32789 (the
// library browser), 32790 and 33008 (the added items), 33018 (the
// related-item manager), 37349 (the common groups), 33006 and 33019 (the
// item-template editor), 37537 (the increment-variable editor).
void RegisterLibraryDialogs();
// The same for 37422 (the configuration list, settings/DialogPeizhi.h).
void RegisterConfigListWindow();
