/*
 * Keeps the one pointer through which the program reaches its shared state, and builds that
 * state's larger parts on first request. SetCurrentProgramState must have run before Program() is
 * used, because the pointer starts null and is dereferenced unchecked.
 */
#include "settings/store/ProgramState.h"

#include "Ordaline/BaseCopy.h"
#include "Ordaline/Records.h"
#include "libraries/records/CommonGroups.h"
#include "libraries/records/ItemTemplates.h"
#include "libraries/records/LibraryRecords.h"
#include "platform/ProgramFolder.h"

namespace {

ProgramState* g_current = nullptr;

}  // namespace

int ProgramState::m_iElementsCopied = 0;

// Defaulted here because the header only forward-declares types its unique_ptr members must
// delete.
ProgramState::ProgramState() = default;
ProgramState::~ProgramState() = default;

ordaline::BaseCopyBuffer& ProgramState::BaseCopy()
{
    if (!m_pBaseCopy)
        m_pBaseCopy = std::make_unique<ordaline::BaseCopyBuffer>();
    return *m_pBaseCopy;
}

ItemTemplateOwner& ProgramState::ItemTemplates()
{
    if (!m_pItemTemplates)
        m_pItemTemplates = std::make_unique<ItemTemplateOwner>();
    return *m_pItemTemplates;
}

CommonGroupOwner& ProgramState::CommonGroups()
{
    // The owner gets a callback, not a path, so the folder is read at each call and may be set
    // later.
    if (!m_pCommonGroups)
        m_pCommonGroups =
            std::make_unique<CommonGroupOwner>([this] { return platform::Utf8Path(m_strAppFolderA); });
    return *m_pCommonGroups;
}

void ProgramState::SetJinduText(const std::string& text)
{
    std::lock_guard lock(m_jinduTextMutex);
    m_strJinduText = text;
}

std::string ProgramState::GetJinduText() const
{
    // Returns a copy made under the lock; a reference would escape it.
    std::lock_guard lock(m_jinduTextMutex);
    return m_strJinduText;
}

ProgramState& Program()
{
    return *g_current;
}

void SetCurrentProgramState(ProgramState* state)
{
    g_current = state;
}
