// The state the whole program shares for the run and that code below the
// application object reads and writes: the settings, the settings database,
// the norm volumes, the copy buffers of the drawing windows, the table
// refresh requests and the progress counters. The application object owns
// it (CVeltranoApp derives from it); everything else reaches it through
// Program().
#pragma once

#include "settings/store/AppSettings.h"

#include "platform/Listeners.h"
#include "platform/Sqlite.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CCeliangLine;
class CommonGroupOwner;
class ItemTemplateOwner;
class RowData;
struct FENLEI;
struct Xgx;
namespace ordaline {
struct BaseCopyBuffer;
}

class ProgramState {
public:
    ProgramState();
    virtual ~ProgramState();
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    // The caption of the progress dialog; workers set it while the dialog
    // reads it, so it is guarded.
    void SetJinduText(const std::string& text);
    std::string GetJinduText() const;

    // The related items every drawing window's page shows (the settings'
    // Xiangguanxiang): changed by a page as its change (ListChange), then
    // every page told.
    std::vector<std::shared_ptr<Xgx>> m_listXgx;
    // The pages that show them listen here; a page's change, once stored,
    // is told to each.
    Listeners<> m_relatedItemsTold;
    std::string m_strAppFolderA;   // the program folder, UTF-8, for the store

    // Progress protocol: a worker writes these, the progress dialog polls them.
    std::atomic<int> m_iJinduMax{0};
    std::atomic<int> m_iJinduPos{0};

    static int m_iElementsCopied;
    std::map<int, std::unique_ptr<RowData>> m_mapCopyRows;  // rows behind copied elements
    std::map<int, std::unique_ptr<CCeliangLine>> m_mapCopyElements;
    // The table kind the next table window shows; its opener sets it just
    // before the window is created.
    std::string m_strTableName;
    // The copied base-drawing entities, shared by every drawing window so
    // that a copy made in one can be placed in another.
    ordaline::BaseCopyBuffer& BaseCopy();

    // The program files every window shows, each with one owner that every
    // window reads from and saves through (libraries/records/ItemTemplates.h,
    // libraries/records/CommonGroups.h); made on first need.
    ItemTemplateOwner& ItemTemplates();
    CommonGroupOwner& CommonGroups();

    SettingsBlock AppSettings;
    std::optional<platform::Database> m_dbSet;  // the settings database, open for the run
    std::vector<std::unique_ptr<FENLEI>> m_listFenlei;
    int m_iTableRefreshFlag = 0;
    // Asks every open table window to refill on its next activation: each
    // window compares the count with the one it last answered.
    int m_iTableRefreshRequests = 0;
    void RequestTableRefresh()
    {
        m_iTableRefreshFlag = 1;
        ++m_iTableRefreshRequests;
    }

private:
    mutable std::mutex m_jinduTextMutex;
    std::string m_strJinduText;
    std::unique_ptr<ordaline::BaseCopyBuffer> m_pBaseCopy;
    std::unique_ptr<ItemTemplateOwner> m_pItemTemplates;
    std::unique_ptr<CommonGroupOwner> m_pCommonGroups;
};

// The program's state: the running application object's. Only valid while
// one exists (it makes itself current when constructed).
ProgramState& Program();
void SetCurrentProgramState(ProgramState* state);
