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

class Project;
class wxWindow;

// The project tree's call on the UI thread: when the project's row table is
// empty and its Row table has records, runs LoadProjectRowsThread under the
// progress dialog over parent with the application's backup limit
// (AppSettings.m_setBeifen); a project without rows is only checked. A failed
// check or load shows one message and leaves the row table empty; a failed
// backup shows one warning and keeps the rows.
// Returns whether the rows are in memory (true also when there were none).
// The project's database must be open.
bool LoadProjectRows(wxWindow* parent, Project& project);
