// COrdaline: what the window, the panes and the tests ask and tell the
// control. Each function takes the lock, so a reader on another thread sees
// a fact, or a group of settings, as one call left it.
#include "Ordaline/control/Ordaline.h"

#include "Ordaline/CadEntities.h"
#include "Ordaline/Records.h"

#include <algorithm>
#include <iterator>

// ---- context ----------------------------------------------------------------------------

void COrdaline::SetProgramFolder(const std::string& folder)
{
    std::lock_guard lock(m_csData);
    m_strProgramFolder = folder;
}

// The control keeps the pointer itself, not a copy. With null the pointer is cleared, but the
// folder and type of the previous project stay as they were.
void COrdaline::SetCurrentProject(Project* project)
{
    std::lock_guard lock(m_csData);
    m_pCurrentProject = project;
    if (project) {
        m_strProjectFolder = project->strFolder;
        m_strProjectType = project->strProjectType;
    }
}

void COrdaline::SetProjectContext(Project* project, const std::string& drawingName, const std::string& drawFile)
{
    std::lock_guard lock(m_csData);
    // Locks m_csData a second time on the same thread, so the mutex has to be a recursive one.
    // Holding it across all the assignments keeps a reader from meeting the new project with the
    // old drawing name in the middle of this call.
    SetCurrentProject(project);
    m_strDrawingName = drawingName;
    m_strDrawFile = drawFile;
}

std::string COrdaline::ProgramFolder()
{
    std::lock_guard lock(m_csData);
    return m_strProgramFolder;
}

// The lock covers reading the pointer, not the project behind it; the same holds for the other
// getters here that return pointers.
Project* COrdaline::CurrentProject()
{
    std::lock_guard lock(m_csData);
    return m_pCurrentProject;
}

std::string COrdaline::DrawingName()
{
    std::lock_guard lock(m_csData);
    return m_strDrawingName;
}

std::string COrdaline::DrawFile()
{
    std::lock_guard lock(m_csData);
    return m_strDrawFile;
}

std::string COrdaline::ProjectType()
{
    std::lock_guard lock(m_csData);
    return m_strProjectType;
}

CCadManage* COrdaline::Model()
{
    std::lock_guard lock(m_csData);
    return m_pCadManage;
}

Drawing* COrdaline::ShownDrawing()
{
    std::lock_guard lock(m_csData);
    return m_pDrawing;
}

void COrdaline::SetModel(CCadManage* model)
{
    std::lock_guard lock(m_csData);
    m_pCadManage = model;
    // The element index was made for the previous model. Nothing is rebuilt here, the flag just
    // marks it as out of date.
    m_bElementIndexStale = true;
}

// ---- settings ---------------------------------------------------------------------------

void COrdaline::SetWiringSettings(const ordaline::WiringSettings& w)
{
    // The whole group is stored under one lock, so WiringSettingsNow gives either the old or the
    // new set and no mixture.
    std::lock_guard lock(m_csData);
    fShebei = w.fShebei;
    fDuanxian = w.fDuanxian;
    iPeixian = w.iPeixian;
    strLiguanPlt = w.strLiguanPlt;
    strLiguanPdx = w.strLiguanPdx;
    iYuan = w.iYuan;
    iKuai = w.iKuai;
    iDuoduanxian = w.iDuoduanxian;
    iJiaodian = w.iJiaodian;
}

ordaline::WiringSettings COrdaline::WiringSettingsNow()
{
    std::lock_guard lock(m_csData);
    // The values are matched by position, so this order has to follow the fields of
    // WiringSettings; a swap between fields of the same type would compile unnoticed.
    return {fShebei, fDuanxian, iPeixian, strLiguanPlt, strLiguanPdx, iYuan, iKuai, iDuoduanxian, iJiaodian};
}

void COrdaline::SetPrecisionSettings(const ordaline::PrecisionSettings& p)
{
    std::lock_guard lock(m_csData);
    fDianDian = p.fDianDian;
    fChongfu = p.fChongfu;
    fDuanxianDu = p.fDuanxianDu;
}

ordaline::PrecisionSettings COrdaline::PrecisionSettingsNow()
{
    std::lock_guard lock(m_csData);
    // Matched by position as well: both types and names offer no help if the fields are reordered.
    return {fDianDian, fChongfu, fDuanxianDu};
}

void COrdaline::SetSyncSettings(const ordaline::SyncSettings& s)
{
    std::lock_guard lock(m_csData);
    iSelectXian = s.iSelectXian;
    iSelectLiguan = s.iSelectLiguan;
    iXiugaiXian = s.iXiugaiXian;
}

ordaline::SyncSettings COrdaline::SyncSettingsNow()
{
    std::lock_guard lock(m_csData);
    return {iSelectXian, iSelectLiguan, iXiugaiXian};
}

void COrdaline::SetElementDefaults(const std::array<std::string, 14>& texts)
{
    std::lock_guard lock(m_csData);
    m_arrTuyuanMoren = texts;
}

void COrdaline::SetAddOnClick(int add)
{
    std::lock_guard lock(m_csData);
    // Kept in iSelect, which is separate from the iSelectXian and iSelectLiguan of the sync
    // settings.
    iSelect = add;
}

std::array<std::string, 14> COrdaline::ElementDefaults()
{
    std::lock_guard lock(m_csData);
    return m_arrTuyuanMoren;
}

int COrdaline::AddOnClick()
{
    std::lock_guard lock(m_csData);
    return iSelect;
}

void COrdaline::SetBaseColour(const CAD_COLOR& colour)
{
    std::lock_guard lock(m_csData);
    // Stores the colour without a Refresh, unlike SetBaseOpacity.
    red = colour.red;
    green = colour.green;
    blue = colour.blue;
}

CAD_COLOR COrdaline::BaseColour()
{
    std::lock_guard lock(m_csData);
    return {red, green, blue};
}

// Writes through m_pCurrentColour instead of replacing the pointer, so other holders of that
// object see the new colour too. The pointer must not be null.
void COrdaline::SetCurrentColour(const CAD_COLOR& colour)
{
    std::lock_guard lock(m_csData);
    *m_pCurrentColour = colour;
}

CAD_COLOR COrdaline::CurrentColour()
{
    std::lock_guard lock(m_csData);
    return *m_pCurrentColour;
}

// The value is stored as given, without limiting its range.
void COrdaline::SetBaseOpacity(float opacity)
{
    {
        std::lock_guard lock(m_csData);
        m_fBaseOpacity = opacity;
    }
    // Called after the inner block has released its lock, so this function does not hold m_csData
    // during the refresh, and the new opacity is already in place.
    Refresh(false);
}

float COrdaline::BaseOpacity()
{
    std::lock_guard lock(m_csData);
    return m_fBaseOpacity;
}

void COrdaline::SetLockAdded(int locked)
{
    std::lock_guard lock(m_csData);
    m_iLockAdded = locked;
}

int COrdaline::LockAdded()
{
    std::lock_guard lock(m_csData);
    return m_iLockAdded;
}

std::array<float, 6> COrdaline::ElementSizes()
{
    std::lock_guard lock(m_csData);
    std::array<float, 6> sizes{};
    // Copies the plain array into a std::array the caller owns. The copy runs to the end of
    // m_fSizes, so the two must keep the same length of six.
    std::copy(std::begin(m_fSizes), std::end(m_fSizes), sizes.begin());
    return sizes;
}

// ---- values handed in by events ---------------------------------------------------------

void COrdaline::SetScale(float x, float y)
{
    std::lock_guard lock(m_csData);
    m_fScaleX = x;
    m_fScaleY = y;
}

std::pair<float, float> COrdaline::Scale()
{
    std::lock_guard lock(m_csData);
    return {m_fScaleX, m_fScaleY};
}

float COrdaline::UnitFactor()
{
    std::lock_guard lock(m_csData);
    return m_fUnitFactor;
}

void COrdaline::SetUnitFactor(float factor)
{
    std::lock_guard lock(m_csData);
    m_fUnitFactor = factor;
}

void COrdaline::SetRiserHeight(const std::string& height)
{
    std::lock_guard lock(m_csData);
    m_strRiserHeight = height;
}

std::string COrdaline::RiserHeight()
{
    std::lock_guard lock(m_csData);
    return m_strRiserHeight;
}

void COrdaline::NoteRiserHeight(const std::string& height)
{
    std::lock_guard lock(m_csData);
    // The map serves as a set: the 0 carries no information, and noting a height again changes
    // nothing. Keys are compared as text, so "3" and "3.0" are two heights.
    m_mapRiserHeights[height] = 0;
}

bool COrdaline::UsedRiserHeight(const std::string& height)
{
    std::lock_guard lock(m_csData);
    // Uses count, because operator[] would add the height merely by being asked about it.
    return m_mapRiserHeights.count(height) != 0;
}

void COrdaline::SetLengthValue(float value)
{
    std::lock_guard lock(m_csData);
    m_fLengthValue = value;
}

float COrdaline::LengthValue()
{
    std::lock_guard lock(m_csData);
    return m_fLengthValue;
}

void COrdaline::SetHeightValue(float value, bool given)
{
    std::lock_guard lock(m_csData);
    m_fHeightValue = value;
    // The flag is what tells a height of 0 that was given from none given. Both are set in one
    // call, but HeightValue and HeightGiven lock separately, so a change may fall between two such
    // reads.
    m_iHeightSet = given ? 1 : 0;
}

float COrdaline::HeightValue()
{
    std::lock_guard lock(m_csData);
    return m_fHeightValue;
}

bool COrdaline::HeightGiven()
{
    std::lock_guard lock(m_csData);
    return m_iHeightSet == 1;
}

void COrdaline::SetElementsCopied(int copied)
{
    std::lock_guard lock(m_csData);
    m_iElementsCopied = copied;
}

int COrdaline::ElementsCopied()
{
    std::lock_guard lock(m_csData);
    return m_iElementsCopied;
}

void COrdaline::EmptyItemLists()
{
    std::lock_guard lock(m_csData);
    // Loops over pointers so that the members themselves are cleared; a list of values would clear
    // copies.
    for (auto* list : {&m_arrFenbu, &m_arrBuwei, &m_arrXitong, &m_arrZhilu, &m_arrItemNames, &m_arrLocations})
        list->clear();
}

void COrdaline::AddItemName(const std::string& name)
{
    std::lock_guard lock(m_csData);
    m_arrItemNames.push_back(name);
}

void COrdaline::SetLocations(const std::vector<std::string>& locations)
{
    // Replaces the list, whereas AddLocation appends to it.
    std::lock_guard lock(m_csData);
    m_arrLocations = locations;
}

void COrdaline::AddLocation(const std::string& location)
{
    std::lock_guard lock(m_csData);
    m_arrLocations.push_back(location);
}

void COrdaline::AddPlaceLists(const std::vector<std::string>& floors, const std::vector<std::string>& rooms,
                              const std::vector<std::string>& systems, const std::vector<std::string>& branches)
{
    std::lock_guard lock(m_csData);
    // Appends to what is there and keeps duplicates; a caller that wants fresh lists calls
    // EmptyItemLists first. Floors go to m_arrFenbu, rooms to m_arrBuwei, systems to m_arrXitong
    // and branches to m_arrZhilu.
    m_arrFenbu.insert(m_arrFenbu.end(), floors.begin(), floors.end());
    m_arrBuwei.insert(m_arrBuwei.end(), rooms.begin(), rooms.end());
    m_arrXitong.insert(m_arrXitong.end(), systems.begin(), systems.end());
    m_arrZhilu.insert(m_arrZhilu.end(), branches.begin(), branches.end());
}

std::vector<std::string> COrdaline::ItemNames()
{
    std::lock_guard lock(m_csData);
    return m_arrItemNames;
}

std::vector<std::string> COrdaline::Locations()
{
    std::lock_guard lock(m_csData);
    return m_arrLocations;
}

std::vector<std::string> COrdaline::Floors()
{
    std::lock_guard lock(m_csData);
    return m_arrFenbu;
}

std::vector<std::string> COrdaline::Rooms()
{
    std::lock_guard lock(m_csData);
    return m_arrBuwei;
}

void COrdaline::SetFindHistory(std::function<std::vector<std::string>()> read,
                               std::function<bool(const std::string&)> write)
{
    std::lock_guard lock(m_csData);
    m_findHistoryRead = std::move(read);
    m_findHistoryWrite = std::move(write);
}

std::vector<std::string> COrdaline::FindHistory() const
{
    // Without a reader the history is empty; the test is needed because calling an empty
    // std::function throws.
    return m_findHistoryRead ? m_findHistoryRead() : std::vector<std::string>();
}

bool COrdaline::RememberFindText(const std::string& text) const
{
    // With no writer set this reports success, so false means that a writer was there and refused.
    return !m_findHistoryWrite || m_findHistoryWrite(text);
}

// ---- mode and gesture -------------------------------------------------------------------

int COrdaline::MouseMode()
{
    std::lock_guard lock(m_csData);
    return m_iMouseMode;
}

int COrdaline::PreviousMouseMode()
{
    std::lock_guard lock(m_csData);
    return m_iPrevMouseMode;
}

int COrdaline::ReturnMouseMode()
{
    std::lock_guard lock(m_csData);
    return m_iReturnMouseMode;
}

int COrdaline::Segmented()
{
    std::lock_guard lock(m_csData);
    return m_iSegmented;
}

int COrdaline::SubMode()
{
    std::lock_guard lock(m_csData);
    return m_iSubMode;
}

void COrdaline::ResetMeasuringHistory()
{
    std::lock_guard lock(m_csData);
    // −1 is not a key in the table of mouse modes, so it stands for no previous mode.
    m_iPrevMouseMode = -1;
}

int COrdaline::TempState()
{
    std::lock_guard lock(m_csData);
    return m_iTempState;
}

std::size_t COrdaline::TempPointCount()
{
    std::lock_guard lock(m_csData);
    return m_listTempPoints.size();
}

// Returns the preview itself. A mode or drawing switch drops it, so the pointer should be fetched
// anew rather than kept across events.
CCeliangLine* COrdaline::TempObject()
{
    std::lock_guard lock(m_csData);
    return m_pTempObject;
}

int COrdaline::PasteState()
{
    std::lock_guard lock(m_csData);
    return m_iPasteState;
}

void COrdaline::SetPasteState(int state)
{
    std::lock_guard lock(m_csData);
    m_iPasteState = state;
}

void COrdaline::SetPasteFrame(const ordaline::PasteFrame& frame)
{
    std::lock_guard lock(m_csData);
    // The frame's order is minX, maxX, minY, maxY, not corner by corner; PasteFrameNow fills its
    // result by position in the same order.
    m_fPasteMinX = frame.minX;
    m_fPasteMaxX = frame.maxX;
    m_fPasteMinY = frame.minY;
    m_fPasteMaxY = frame.maxY;
}

// Stores the frame, remembers the mode to go back to and switches to mode 50, the base paste tool.
void COrdaline::ArmBasePaste(const ordaline::PasteFrame& frame)
{
    {
        std::lock_guard lock(m_csData);
        SetPasteFrame(frame);
        // Arming again while mode 50 is active must not save 50 itself. From mode 3 the first call
        // saves 3, and a second call leaves it at 3.
        if (m_iMouseMode != 50)
            m_iSavedMouseMode = m_iMouseMode;
    }
    // Comes last, so whatever runs during the switch finds the frame and the saved mode already
    // set, and outside the block, so the lock taken here is no longer held.
    SetMouseMode(50);
}

ordaline::PasteFrame COrdaline::PasteFrameNow()
{
    std::lock_guard lock(m_csData);
    return {m_fPasteMinX, m_fPasteMaxX, m_fPasteMinY, m_fPasteMaxY};
}

int COrdaline::SavedMouseMode()
{
    std::lock_guard lock(m_csData);
    return m_iSavedMouseMode;
}

CadPoint COrdaline::PickedPoint()
{
    std::lock_guard lock(m_csData);
    // The members are floats, so the point returned has float precision even though CadPoint takes
    // doubles.
    return {m_fPickX, m_fPickY};
}

int COrdaline::AddBlocked()
{
    std::lock_guard lock(m_csData);
    return m_iAddBlocked;
}

int COrdaline::FireWiringOpen()
{
    std::lock_guard lock(m_csData);
    return m_iFireWiringOpen;
}

bool COrdaline::OperationRunning()
{
    std::lock_guard lock(m_csData);
    // Any value other than 0 counts as running.
    return m_iOperationFlag != 0;
}

int COrdaline::Operation()
{
    std::lock_guard lock(m_csData);
    return m_iOperation;
}

int COrdaline::PreviousOperation()
{
    std::lock_guard lock(m_csData);
    return m_iPrevOperation;
}

CCeliangLine* COrdaline::CuttingElement()
{
    std::lock_guard lock(m_csData);
    // The element being cut is kept in m_pCurrentElement; SetCuttingElement writes the same
    // member.
    return m_pCurrentElement;
}

void COrdaline::SetCuttingElement(CCeliangLine* element)
{
    std::lock_guard lock(m_csData);
    m_pCurrentElement = element;
}

void COrdaline::SetTransform(const ordaline::ViewTransform& view)
{
    m_view = view;
    Refresh(false);
}

// ---- element lists ----------------------------------------------------------------------

bool COrdaline::RemoveFromCurrentMeasurement(const CCeliangLine& element)
{
    std::lock_guard lock(m_csData);
    const auto it = m_pCurrentMap->find(element.iNum);
    // The number alone is not enough: another element object may carry the same iNum, and it must
    // stay listed. Comparing addresses makes sure that exactly the given object is taken out.
    if (it == m_pCurrentMap->end() || it->second != &element)
        return false;
    // Removes the entry and leaves the element alive, since the map holds plain pointers.
    m_pCurrentMap->erase(it);
    return true;
}

void COrdaline::ClearCurrentMeasurement()
{
    std::lock_guard lock(m_csData);
    // Forgets the entries without deleting the elements.
    m_pCurrentMap->clear();
}

std::map<int, CCeliangLine*> COrdaline::CurrentMeasurement()
{
    std::lock_guard lock(m_csData);
    // The map is copied, so the caller can walk it while the control changes its own. The elements
    // behind the pointers are still shared.
    return *m_pCurrentMap;
}

std::size_t COrdaline::CurrentCount()
{
    std::lock_guard lock(m_csData);
    return m_pCurrentMap->size();
}

bool COrdaline::HasSelection()
{
    std::lock_guard lock(m_csData);
    return !m_listSelected.empty();
}

std::size_t COrdaline::SelectionCount()
{
    std::lock_guard lock(m_csData);
    return m_listSelected.size();
}

CCeliangLine* COrdaline::FirstSelected()
{
    std::lock_guard lock(m_csData);
    return m_listSelected.empty() ? nullptr : m_listSelected.front();
}

bool COrdaline::IsSelected(const CCeliangLine* element)
{
    std::lock_guard lock(m_csData);
    return std::find(m_listSelected.begin(), m_listSelected.end(), element) != m_listSelected.end();
}

// Puts the element in front of `before`, or at the end when `before` is null or not listed. It
// does not look for the element first, so listing it twice gives two entries; IsSelected tells
// beforehand.
void COrdaline::ListSelected(CCeliangLine* element, const CCeliangLine* before)
{
    std::lock_guard lock(m_csData);
    const auto at = before ? std::find(m_listSelected.begin(), m_listSelected.end(), before) : m_listSelected.end();
    m_listSelected.insert(at, element);
}

// Returns what ListSelected needs to restore the order. From A, B, C, unlisting B returns C, and
// ListSelected(B, C) gives A, B, C again. An empty optional means the element was not listed.
std::optional<CCeliangLine*> COrdaline::UnlistSelected(CCeliangLine* element)
{
    std::lock_guard lock(m_csData);
    const auto it = std::find(m_listSelected.begin(), m_listSelected.end(), element);
    if (it == m_listSelected.end())
        return std::nullopt;
    const auto next = m_listSelected.erase(it);
    // The null here is a value inside the optional: the element was listed, and it was the last
    // one. Callers must test has_value, not just the pointer.
    return next == m_listSelected.end() ? nullptr : *next;
}

bool COrdaline::HasPicks()
{
    std::lock_guard lock(m_csData);
    return !m_listPicked.empty();
}

void COrdaline::RepickAfterMove(std::vector<CAD_META*> picked)
{
    std::lock_guard lock(m_csData);
    // Replaces all picks directly, without passing through PickEntities.
    m_listPicked = std::move(picked);
}

// Picks the entity and moves it to the given place in the list. PickEntities does the adding and
// is expected to put the new entry at the back; if it reports false the list is left alone.
void COrdaline::PickAt(CAD_META* entity, std::size_t position)
{
    std::lock_guard lock(m_csData);
    if (!PickEntities({entity}, SelectHow::Add))
        return;
    // The early return above matters here, as size() − 1 on an empty list would wrap round. A
    // position past the end is cut to the last place, where the new entry already is.
    const auto at = m_listPicked.begin() + static_cast<std::ptrdiff_t>(std::min(position, m_listPicked.size() - 1));
    // Brings the last entry to `at` and shifts the others back by one: A, B, C, D with position 1
    // becomes A, D, B, C.
    std::rotate(at, m_listPicked.end() - 1, m_listPicked.end());
}

std::size_t COrdaline::PickCount()
{
    std::lock_guard lock(m_csData);
    return m_listPicked.size();
}

RowData* COrdaline::CurrentRow()
{
    std::lock_guard lock(m_csData);
    return m_pCurrentRow;
}

void COrdaline::SetCurrentRow(RowData* row)
{
    std::lock_guard lock(m_csData);
    m_pCurrentRow = row;
}

void COrdaline::DropCurrentRow(const RowData* row)
{
    std::lock_guard lock(m_csData);
    // Clears the pointer just when it is this row, so dropping some other row leaves the current
    // one in place.
    if (m_pCurrentRow == row)
        m_pCurrentRow = nullptr;
}

const RowData* COrdaline::RowInChange()
{
    std::lock_guard lock(m_csData);
    return m_pRowInChange;
}

void COrdaline::SetRowInChange(const RowData* row)
{
    std::lock_guard lock(m_csData);
    m_pRowInChange = row;
}

// True when the element is in the current measurement and its number is in the list of the row
// being changed. Without such a row the answer is false.
bool COrdaline::OfRowInChange(const CCeliangLine& element)
{
    std::lock_guard lock(m_csData);
    if (!m_pRowInChange)
        return false;
    // The row lists numbers, not pointers, so the element is first matched by address in the
    // current map; otherwise another element with the same number would pass for it.
    const auto current = m_pCurrentMap->find(element.iNum);
    return current != m_pCurrentMap->end() && current->second == &element &&
           std::ranges::find(m_pRowInChange->listCL, element.iNum) != m_pRowInChange->listCL.end();
}

// Both maps are replaced under one lock, so the count marks and box marks of one call belong
// together.
void COrdaline::SetCountMarks(std::map<int, CCeliangLine*> counts, std::map<int, CCeliangLine*> boxes)
{
    std::lock_guard lock(m_csData);
    m_mapCountMarks = std::move(counts);
    m_mapBoxMarks = std::move(boxes);
}

std::map<int, CCeliangLine*> COrdaline::CountMarks()
{
    std::lock_guard lock(m_csData);
    return m_mapCountMarks;
}

std::map<int, CCeliangLine*> COrdaline::BoxMarks()
{
    std::lock_guard lock(m_csData);
    return m_mapBoxMarks;
}

std::map<int, CountGroup> COrdaline::CountGroups()
{
    std::lock_guard lock(m_csData);
    return m_mapCountGroups;
}

std::map<std::string, NamedGroup> COrdaline::NamedGroups()
{
    std::lock_guard lock(m_csData);
    return m_mapNamedGroups;
}

std::map<std::string, BlockGroup> COrdaline::BlockGroups()
{
    std::lock_guard lock(m_csData);
    return m_mapBlockGroups;
}

std::list<RowData*> COrdaline::TakePendingRows()
{
    std::lock_guard lock(m_csData);
    // Hands the rows over and empties the list in one step under the lock: a row added by another
    // thread is either in the result or waits for the next call. PendingRows copies and leaves the
    // list as it is.
    return std::exchange(m_listPendingRows, {});
}

std::list<RowData*> COrdaline::PendingRows()
{
    std::lock_guard lock(m_csData);
    return m_listPendingRows;
}

std::size_t COrdaline::PendingRowCount()
{
    std::lock_guard lock(m_csData);
    return m_listPendingRows.size();
}

std::vector<CCeliangLine*> COrdaline::BreakPieces()
{
    std::lock_guard lock(m_csData);
    // Copied into a vector, so clearing the control's list afterwards does not touch the result.
    return {m_listBreakPieces.begin(), m_listBreakPieces.end()};
}

void COrdaline::ClearBreakPieces()
{
    std::lock_guard lock(m_csData);
    // Drops the pointers from the list; the pieces are not deleted.
    m_listBreakPieces.clear();
}

void COrdaline::AddBreakPiece(CCeliangLine* piece)
{
    std::lock_guard lock(m_csData);
    m_listBreakPieces.push_back(piece);
}

std::list<std::string> COrdaline::FoundTexts()
{
    std::lock_guard lock(m_csData);
    return m_listTexts;
}

void COrdaline::SetFoundTexts(std::list<std::string> texts)
{
    std::lock_guard lock(m_csData);
    m_listTexts = std::move(texts);
}

std::list<RowData*> COrdaline::PipeRows()
{
    std::lock_guard lock(m_csData);
    return m_listPipeRows;
}

// ---- for the control's tools ------------------------------------------------------------

int COrdaline::LineCountChoice()
{
    std::lock_guard lock(m_csData);
    return m_iLineCountChoice;
}

// Raises m_iAddBlocked, and the fire wiring flag too if `fire` is set. Passing false does not
// lower a fire flag that is already up.
void COrdaline::OwnCurrentMeasurement(bool fire)
{
    std::lock_guard lock(m_csData);
    m_iAddBlocked = 1;
    if (fire)
        m_iFireWiringOpen = 1;
}

// Lowers both flags at once. They are not counted, so one release undoes any number of
// OwnCurrentMeasurement calls.
void COrdaline::ReleaseCurrentMeasurement()
{
    std::lock_guard lock(m_csData);
    m_iFireWiringOpen = 0;
    m_iAddBlocked = 0;
}

void COrdaline::AddPendingRow(RowData* row)
{
    std::lock_guard lock(m_csData);
    // The row stays in the list until TakePendingRows fetches it.
    m_listPendingRows.push_back(row);
}

// The groups travel through a member: it is filled, event 507 is sent, and it is emptied again. A
// receiver reads them with CountGroups while Send is running; afterwards they are gone.
void COrdaline::SendCountGroups(std::map<int, CountGroup> groups)
{
    {
        std::lock_guard lock(m_csData);
        m_mapCountGroups = std::move(groups);
    }
    // Sent between the two locks, so this function does not hold m_csData while receivers run.
    Send(507);
    std::lock_guard lock(m_csData);
    m_mapCountGroups.clear();
}

// Works as SendCountGroups does, with event 508 and NamedGroups as the getter.
void COrdaline::SendNamedGroups(std::map<std::string, NamedGroup> groups)
{
    {
        std::lock_guard lock(m_csData);
        m_mapNamedGroups = std::move(groups);
    }
    Send(508);
    std::lock_guard lock(m_csData);
    m_mapNamedGroups.clear();
}

void COrdaline::SetPickedPoint(CadPoint at)
{
    std::lock_guard lock(m_csData);
    // Narrowed to float, which holds about seven digits: 16777217 is stored as 16777216.
    m_fPickX = static_cast<float>(at.x);
    m_fPickY = static_cast<float>(at.y);
}

CadPoint COrdaline::PointerNow()
{
    std::lock_guard lock(m_csData);
    return {m_fPointerX, m_fPointerY};
}
