// Loading a project's rows on the user-interface thread: the worker
// LoadProjectRowsThread (project/ProjectLoading.h) under the progress
// dialog, with its messages. The project tree calls it on the first click of
// a project (after opening its database and reading its drawings), and again
// after its row table was emptied (review mode switched off, a backup
// restored):
//
//     // CManageTreeWnd::EnsureProjectOpen(Project& project), database open:
//     ::LoadProjectRows(this, project);
#pragma once

#include "Ordaline/ProjectDatabase.h"

#include <functional>

class ManageFile;
class Project;
class wxWindow;

// Opens the project's database with `check` and reads the project record and
// its drawing list: afresh, or through `read` (the tree rereads them into the
// records its nodes point at). When either fails the database is closed
// again, the one warning "工程“…”无法打开：" with the reason is shown over
// parent, and the answer is false.
bool OpenProjectOrTell(wxWindow* parent, Project& project, ordaline::ProjectCheck check,
                       const std::function<void(ManageFile&, Project&)>& read = nullptr);

// The project tree's call on the UI thread: when the project's row table is
// empty and its Row table has records, runs LoadProjectRowsThread under the
// progress dialog over parent with the application's backup limit
// (AppSettings.m_setBeifen); a project without rows is only checked. A failed
// check or load shows one message and leaves the row table empty; a failed
// backup shows one warning and keeps the rows.
// Returns whether the rows are in memory (true also when there were none).
// The project's database must be open.
bool LoadProjectRows(wxWindow* parent, Project& project);
