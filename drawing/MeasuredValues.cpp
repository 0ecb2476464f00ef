// The drawing view's measured values and the events that hand the control
// its scale, settings and heights.
#include "drawing/MeasuredValues.h"

#include "ui/AppFrame.h"
#include "settings/store/ProgramState.h"
#include "ui/MainToolBar.h"
#include "ui/ToolBarButtons.h"
#include "calc/Formula.h"
#include "calc/RowFormula.h"
#include "calc/RuleLanguage.h"
#include "drawing/ChildFrame.h"
#include "drawing/ControlSettings.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/Chexiao.h"
#include "drawing/DrawingEvents.h"
#include "drawing/UndoReplay.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/DrawingEvent.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"

#include <wx/statusbr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr double kMeasurePi = 3.1415926;

double MeasureDistance(double ax, double ay, double bx, double by)
{
    return std::hypot(ax - bx, ay - by);
}

// |B E| with the extensions in use added.
double MeasureWithExtensions(const CCeliangLine& e, double body)
{
    double length = body;
    if (e.iPointFlag == 1 || e.iPointFlag == 3)
        length += MeasureDistance(e.dbBx, e.dbBy, e.dbBBx, e.dbBBy);
    if (e.iPointFlag == 2 || e.iPointFlag == 3)
        length += MeasureDistance(e.dbEx, e.dbEy, e.dbBEx, e.dbBEy);
    return length;
}

// The distance between the outer ends: an extension's far point stands in
// for the end it is joined to.
double MeasureStraight(const CCeliangLine& e)
{
    const bool begin = e.iPointFlag == 1 || e.iPointFlag == 3;
    const bool end = e.iPointFlag == 2 || e.iPointFlag == 3;
    return MeasureDistance(begin ? e.dbBBx : e.dbBx, begin ? e.dbBBy : e.dbBy, end ? e.dbBEx : e.dbEx,
                           end ? e.dbBEy : e.dbEy);
}

// The scale text of the element's main direction (a tie counts as
// horizontal), the other one when that one is empty.
const std::string& MeasureScaleOf(const CCeliangLine& e, const Drawing& drawing)
{
    const bool horizontal = std::fabs(e.dbEx - e.dbBx) >= std::fabs(e.dbEy - e.dbBy);
    const std::string& first = horizontal ? drawing.strBilichi : drawing.strBilichiZ;
    const std::string& second = horizontal ? drawing.strBilichiZ : drawing.strBilichi;
    return first.empty() ? second : first;
}

const std::string& MeasureVerticalScale(const Drawing& drawing)
{
    return drawing.strBilichiZ.empty() ? drawing.strBilichi : drawing.strBilichiZ;
}

}  // namespace

double PolygonArea(const double* x, const double* y, int n)
{
    if (n < 3)
        return 0;
    double sum = 0;
    for (int i = 1; i <= n - 2; ++i)
        sum += (y[i] - y[0]) * (x[i + 1] - x[i]) - (x[i] - x[0]) * (y[i + 1] - y[i]);
    return std::fabs(sum) * 0.5;
}

std::string FoldHeightText(std::string_view text)
{
    std::string out(text);
    calc::ReplaceAll(out, "'", "’");
    std::string plain;
    for (char c : out)
        if (c != ' ' && c != '\t')
            plain += c;
    out = std::move(plain);
    calc::ReplaceAll(out, "\xE3\x80\x80", "");  // the full-width blank
    static const char* const kFolds[][2] = {
        {"＋", "+"}, {"－", "-"}, {"×", "*"}, {"÷", "//"}, {"（", "("}, {"）", ")"}, {"【", "["}, {"】", "]"},
        {"。", "."}, {"．", "."}, {"１", "1"}, {"２", "2"}, {"３", "3"}, {"４", "4"}, {"５", "5"}, {"６", "6"},
        {"７", "7"}, {"８", "8"}, {"９", "9"}, {"０", "0"},
    };
    for (const auto& fold : kFolds)
        calc::ReplaceAll(out, fold[0], fold[1]);
    return out;
}

void ShowDrawingStatus(const wxString& text)
{
    // The active drawing window's own text.
    if (AppFrame* mainFrame = GetAppFrame())
        mainFrame->SetStatusPaneText(text);
}

std::optional<double> ScaleTextFactor(std::string_view scale)
{
    // ScaleLength of 1000 drawing units is b / a; the control keeps it as a float.
    const std::optional<double> factor = ScaleLength(1000.0, scale);
    if (!factor || !std::isfinite(static_cast<float>(*factor)) || static_cast<float>(*factor) <= 0)
        return std::nullopt;
    return factor;
}

std::string MeasureValueText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

std::optional<double> MeasuredLength(const CCeliangLine& e, const Drawing& drawing, LengthMode mode)
{
    if (e.iFlag != element_kind::kLine && e.iFlag != element_kind::kTray && e.iFlag != element_kind::kArc)
        return std::nullopt;
    if (mode.picture && e.iFlag != element_kind::kArc && !drawing.strBilichi.empty() &&
        !drawing.strBilichiZ.empty()) {
        const auto dx = ScaleLength(std::fabs(e.dbBx - e.dbEx), drawing.strBilichi);
        const auto dy = ScaleLength(std::fabs(e.dbBy - e.dbEy), drawing.strBilichiZ);
        if (!dx || !dy)
            return std::nullopt;
        return std::hypot(*dx, *dy);
    }
    double raw = 0;
    if (mode.straight)
        raw = MeasureStraight(e);
    else if (e.iFlag == element_kind::kArc)
        raw = MeasureWithExtensions(e, e.dbRadii * kMeasurePi * e.dbAngle / 180);
    else
        raw = MeasureWithExtensions(e, MeasureDistance(e.dbBx, e.dbBy, e.dbEx, e.dbEy));
    if (!std::isfinite(raw))
        return std::nullopt;
    return ScaleLength(raw, MeasureScaleOf(e, drawing));
}

std::optional<AreaValues> MeasuredArea(const CCeliangLine& e, const Drawing& drawing)
{
    std::vector<double> x, y;
    for (const CeliangPoint& p : e.listPoints) {
        const auto px = ScaleLength(p.x, drawing.strBilichi);
        const auto py = ScaleLength(p.y, MeasureVerticalScale(drawing));
        if (!px || !py)
            return std::nullopt;
        x.push_back(*px * 1000);
        y.push_back(*py * 1000);
    }
    double perimeter = 0;
    for (std::size_t i = 0; i + 1 < x.size(); ++i)
        perimeter += MeasureDistance(x[i], y[i], x[i + 1], y[i + 1]);
    if (!x.empty())
        perimeter += MeasureDistance(x.front(), y.front(), x.back(), y.back());
    AreaValues values;
    values.perimeter = perimeter * 0.001;
    values.area = PolygonArea(x.data(), y.data(), static_cast<int>(x.size())) * 0.001 * 0.001;
    if (!std::isfinite(values.perimeter) || !std::isfinite(values.area))
        return std::nullopt;
    return values;
}

// ---- the view's operations ----------------------------------------------------

namespace {

CMFCToolBarLiguan* MeasureHeightBox()
{
    AppFrame* mainFrame = GetAppFrame();
    return mainFrame ? mainFrame->GetMainToolBar().GetHeightCombo() : nullptr;
}

std::string MeasureHeightBoxText()
{
    const CMFCToolBarLiguan* box = MeasureHeightBox();
    return box ? platform::ToUtf8(box->GetValue()) : std::string();
}

// A length the drawing's scale cannot give: the value stays empty and the
// user learns what to set.
void MeasureAskForScale()
{
    ShowDrawingStatus(wxString::FromUTF8("比例无效，无法计算长度，请先进行比例设置"));
}

// The box's list after a height was stored: the height at the top, selected.
void MeasureShowHeightInBox(const std::string& height)
{
    CMFCToolBarLiguan* box = MeasureHeightBox();
    if (!box)
        return;
    const wxString text = platform::ToWx(height);
    const int at = box->FindString(text, true);
    if (at != wxNOT_FOUND)
        box->Delete(at);
    box->AddItem(text, 0);
    box->SetValue(text);
}

// Stores a height into the project's height list (replacing an entry of
// the same text) as one commit that no undo takes back; false after one
// message when it fails.
bool MeasureStoreHeight(CVeltranoView& view, const std::string& height)
{
    if (!view.m_pProject || !view.m_pProject->database)
        return false;
    return view.Commit(
        [&height](ReplayContext& ctx) { ctx.RememberRiserHeight(height); },
        wxString::FromUTF8("立管高度未能保存。"));
}

// The number a value text evaluates to with the project's variables.
std::optional<double> MeasureEvaluate(CVeltranoView& view, const std::string& text)
{
    std::string result;
    const CValueMap* variables = view.m_pProject ? &view.m_pProject->m_mapVariables : nullptr;
    if (EvaluateExpression(variables, text, 1.0, result, 2) != kEvalOk)
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(result.c_str(), &end);
    if (end == result.c_str() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

std::string PageRuleOf(CVeltranoView& view)
{
    const CChildFrame* frame = view.GetChildFrame();
    const CPropertiesWnd* page = frame ? frame->m_wndAddPage : nullptr;
    return page ? page->PropertyText(page->m_propRule) : std::string();
}

std::string RuleOfElement(CVeltranoView& view, const CCeliangLine& e)
{
    if (const RowData* row = view.FindRowOfElement(e))
        return row->MainRow().strXGongshi;
    return PageRuleOf(view);
}

std::string& LengthTextOf(CVeltranoView& view, CCeliangLine& e)
{
    return view.LengthTextUnder(e, RuleOfElement(view, e));
}

std::optional<std::string> CVeltranoView::LengthTextForX(const CCeliangLine& e) const
{
    if ((e.iFlag != element_kind::kLine && e.iFlag != element_kind::kArc && e.iFlag != element_kind::kTray) ||
        !m_pDrawing)
        return std::nullopt;
    const std::optional<double> length = MeasuredLength(e, *m_pDrawing, MeasureMode(true));
    if (!length)
        return std::nullopt;
    return MeasureValueText(*length);
}

bool CVeltranoView::LengthHeldInX(const CCeliangLine& e)
{
    std::vector<double> lengths;
    if (m_pDrawing)
        for (const bool straight : {false, true})
            if (const auto length = MeasuredLength(e, *m_pDrawing, MeasureMode(straight)))
                lengths.push_back(*length);
    return HoldsLengthInX(e, lengths);
}

std::string& CVeltranoView::LengthTextUnder(CCeliangLine& e, const std::string& rule)
{
    std::string& text = MeasuredLengthText(e, DrawingWindowRule(rule));
    if (&text == &e.strL && LengthHeldInX(e))
        TakeLengthOutOfX(e);
    return text;
}

std::vector<std::unique_ptr<CHEXIAO_XIUGAI_TUYUAN>> CVeltranoView::LengthMovesUnder(
    const std::string& rule, const std::vector<CCeliangLine*>& elements)
{
    // Under a keyword rule X is a factor: a length it holds goes back to L.
    // Under a rule without one X is what the rule reads: the length goes
    // into it, as 重新计算 would measure it.
    const bool keyword = !FormulaKeyword(DrawingWindowRule(rule)).empty();
    std::vector<std::unique_ptr<CHEXIAO_XIUGAI_TUYUAN>> records;
    for (CCeliangLine* e : elements) {
        CCeliangLine moved(*e);
        if (keyword && LengthHeldInX(*e)) {
            TakeLengthOutOfX(moved);
        } else if (const std::optional<std::string> length = keyword ? std::nullopt : LengthTextForX(*e);
                   length && *length != e->strX) {
            moved.strX = *length;
        } else {
            continue;
        }
        for (const auto& [column, before, after] :
             {std::tuple{"strL", &e->strL, &moved.strL}, std::tuple{"strX", &e->strX, &moved.strX}})
            if (*before != *after) {
                auto record = std::make_unique<CHEXIAO_XIUGAI_TUYUAN>();
                record->strColumn = column;
                record->strOld = *before;
                record->strNew = *after;
                record->pElement = e;
                records.push_back(std::move(record));
            }
    }
    return records;
}

void CVeltranoView::FollowPageRule(const std::string& ruleBefore)
{
    if (!m_wndCad)
        return;
    std::vector<CCeliangLine*> measured;
    std::vector<std::pair<CCeliangLine*, CeliangColor>> colours;
    std::vector<std::unique_ptr<CHEXIAO_XIUGAI_TUYUAN>> moves;
    {
        const auto lock = m_wndCad->LockData();
        for (CCeliangLine* e : m_wndCad->CurrentElements())
            if (e && !FindRowOfElement(*e)) {
                measured.push_back(e);
                colours.emplace_back(e, e->color);
            }
        moves = LengthMovesUnder(PageRuleOf(*this), measured);
    }
    if (moves.empty())
        return;
    // The length moves as a step of the element values: a later undo or
    // redo of a step that wrote X (X值取长度) then finds the values it
    // left, or is refused as stale, and never puts the length back into X
    // beside the one in L. The step holds the page's rule on
    // either side, so that 撤销 gives back the rule the lengths in X
    // followed, and 添加 after it stores them as that rule reads them.
    auto payload = std::make_unique<UndoModifyPayload>();
    payload->iVariant = modify_variant::kValues;
    payload->pageRule = UndoModifyPayload::PageRule{ruleBefore, PageRuleOf(*this)};
    payload->elementRecords = std::move(moves);
    // The page colours the elements its formula takes after either side of
    // the step, and never takes a colour back: the step gives each measured
    // element the colour it had under the rule before, which the new rule's
    // formula then colours again where it takes the element. Without it an
    // undo left the colour of what the new rule took ("2" takes everything).
    for (const auto& [e, colour] : colours) {
        auto record = std::make_unique<CHEXIAO_XIUGAI_YANSE>();
        record->oldRed = record->newRed = colour.red;
        record->oldGreen = record->newGreen = colour.green;
        record->oldBlue = record->newBlue = colour.blue;
        record->pElement = e;
        payload->colourRecords.push_back(std::move(record));
    }
    std::unique_ptr<CBu> step = NewUndoStep();
    step->m_iKind = undo_kind::kModify;
    step->m_payload = std::move(payload);
    MakeStep(std::move(step), wxString::FromUTF8("测量图元的长度没有保存。"));
}

LengthMode CVeltranoView::MeasureMode(bool straightAllowed) const
{
    LengthMode mode;
    if (m_wndCad)
        if (const DissectCadFile* d = m_wndCad->Dissect())
            mode.picture = !d->m_strPicture.empty() && m_pDrawing && !m_pDrawing->strBilichi.empty() &&
                           !m_pDrawing->strBilichiZ.empty();
    mode.straight = straightAllowed && m_pProject && m_pProject->iZuiduanFlag == 1;
    return mode;
}

bool CVeltranoView::SetElementLength(CCeliangLine& e, std::string& target, bool straightAllowed)
{
    const std::optional<double> length = m_pDrawing ? MeasuredLength(e, *m_pDrawing, MeasureMode(straightAllowed))
                                                    : std::nullopt;
    if (!length) {
        target.clear();
        return false;
    }
    target = MeasureValueText(*length);
    return true;
}

bool CVeltranoView::SetAreaValues(CCeliangLine& e)
{
    const std::optional<AreaValues> values = m_pDrawing ? MeasuredArea(e, *m_pDrawing) : std::nullopt;
    if (!values) {
        e.strS.clear();
        e.strL.clear();
        return false;
    }
    e.strS = MeasureValueText(values->area);
    e.strL = MeasureValueText(values->perimeter);
    return true;
}

void CVeltranoView::MeasureNewElements(const std::vector<CCeliangLine*>& elements)
{
    if (!m_wndCad)
        return;
    const std::string height = FoldHeightText(MeasureHeightBoxText());
    const int review = m_pProject && m_pProject->iShenji == 1 ? 2 : 0;
    bool scaled = true;
    // The values are given while the elements are still only the tool's, so
    // that a redo brings them back as they were measured, whatever the scale
    // or the height box say by then; the step's redo puts them into the
    // current measurement.
    {
        const auto lock = m_wndCad->LockData();
        for (CCeliangLine* e : elements) {
            e->iDelFlag = review;
            switch (e->iFlag) {
            case element_kind::kLine:
            case element_kind::kTray:
            case element_kind::kArc:
                scaled = SetElementLength(*e, e->strL, true) && scaled;
                e->strX = "1";
                break;
            case element_kind::kArea:
                scaled = SetAreaValues(*e) && scaled;
                e->strX = "1";
                break;
            case element_kind::kCount:
                e->strX = "1";
                break;
            default:
                break;
            }
            // An empty height box keeps the element's default W text.
            if (!height.empty())
                e->strW = height;
        }
        m_wndCad->ResetMeasuringHistory();
    }
    bool made = false;
    if (!elements.empty()) {
        std::unique_ptr<CBu> step = NewUndoStep();
        step->m_iKind = undo_kind::kAdd;
        UndoAddPayload& added = step->NewPayload<UndoAddPayload>();
        added.iVariant = add_variant::kToolElements;
        added.elements = elements;
        // The commit marks the control's element index stale, repaints and
        // rebuilds the page's formula. Failing, one message says so and the
        // elements stay in the pool only: neither measured, stored nor in
        // the history.
        made = MakeStep(std::move(step), wxString::FromUTF8("新画的图元未能加入当前测量。"));
    }
    if (!made) {
        // The tool's rubber band is gone all the same.
        m_wndCad->ElementsChanged();
        m_wndCad->Refresh(false);
        RefreshAddPageFormula();
        return;
    }
    if (!scaled)
        MeasureAskForScale();
}

bool CVeltranoView::MeasureLinesIntoX(const std::vector<CCeliangLine*>& elements)
{
    if (!m_wndCad)
        return false;
    bool scaled = true;
    {
        const auto lock = m_wndCad->LockData();
        for (CCeliangLine* e : elements)
            if (e && (e->iFlag == element_kind::kLine || e->iFlag == element_kind::kTray ||
                      e->iFlag == element_kind::kArc))
                scaled = SetElementLength(*e, LengthTextOf(*this, *e), false) && scaled;
    }
    if (!scaled)
        MeasureAskForScale();
    return scaled;
}

void CVeltranoView::MeasureElementIntoX(CCeliangLine& e)
{
    if (e.iFlag != element_kind::kLine && e.iFlag != element_kind::kArc)
        return;
    if (!SetElementLength(e, LengthTextOf(*this, e), true))
        MeasureAskForScale();
}

void CVeltranoView::ShowLength(std::intptr_t value)
{
    if (!m_pDrawing || !m_wndCad)
        return;
    const std::string* scale = &m_pDrawing->strBilichi;
    double v = SegmentLengthOfPayload(value);
    if (std::signbit(v)) {
        if (!m_pDrawing->strBilichiZ.empty())
            scale = &m_pDrawing->strBilichiZ;
        v = -v;
    }
    const double factor = m_wndCad->UnitFactor();
    const std::optional<double> length =
        factor > 0 && std::isfinite(v) ? ScaleLength(v / factor, *scale) : std::optional<double>();
    if (!length) {
        MeasureAskForScale();
        return;
    }
    wxString shown = wxString::Format(wxString::FromUTF8("长度：%.4f"), *length);
    // An arc's rubber band is told by the length the arc will get as an
    // element (its chord in a straight-distance project); before its end
    // is chosen there is no arc yet, only the straight distance from its
    // start, and it is called so.
    if (m_wndCad->MouseMode() == 12 && m_wndCad->OperationRunning() == 0) {
        bool arc = false;
        std::optional<double> arcLength;
        {
            const auto lock = m_wndCad->LockData();
            if (const CCeliangLine* preview = m_wndCad->TempObject();
                preview && preview->iFlag == element_kind::kArc) {
                arc = true;
                arcLength = MeasuredLength(*preview, *m_pDrawing, MeasureMode(true));
            }
        }
        if (arc && !arcLength) {
            MeasureAskForScale();
            return;
        }
        shown = arc ? wxString::Format(wxString::FromUTF8("长度：%.4f"), *arcLength)
                    : wxString::Format(wxString::FromUTF8("直线长度：%.4f"), *length);
    }
    // The pane also holds the tool's next step, which a pointer move must
    // not take away.
    const std::string& prompt = m_wndCad->CurrentPrompt();
    ShowDrawingStatus(prompt.empty() ? shown : platform::ToWx(prompt) + wxString::FromUTF8("　　") + shown);
}

void CVeltranoView::ApplyRiserHeight(const std::vector<CCeliangLine*>& elements)
{
    const std::string height = FoldHeightText(MeasureHeightBoxText());
    if (height.empty()) {
        // A riser's quantity is its height: one placed without any would
        // be linked to a row and count nothing. Those that have a height
        // of their own are taken.
        std::vector<CCeliangLine*> given;
        for (CCeliangLine* e : elements)
            if (!e->strX.empty())
                given.push_back(e);
        if (given.size() != elements.size())
            platform::Inform(wxString::FromUTF8("请先在工具栏的高度选择输入框中输入立管高度，再布置立管！"),
                             GetChildFrame());
        if (!given.empty())
            MeasureNewElements(given);
        return;
    }
    if (MeasureStoreHeight(*this, height)) {
        if (m_wndCad) {
            const auto lock = m_wndCad->LockData();
            m_wndCad->NoteRiserHeight(height);
            for (CCeliangLine* e : elements)
                if (e->strX.empty())
                    e->strX = height;
        }
        MeasureShowHeightInBox(height);
    }
    MeasureNewElements(elements);
}

void CVeltranoView::TakeRiserHeight()
{
    const std::string height = FoldHeightText(MeasureHeightBoxText());
    if (height.empty() || !m_wndCad || !MeasureStoreHeight(*this, height))
        return;
    m_wndCad->SetRiserHeight(height);
    MeasureShowHeightInBox(height);
}

bool CVeltranoView::ComputeElementLength(CCeliangLine& e)
{
    if (e.iFlag != element_kind::kLine && e.iFlag != element_kind::kTray && e.iFlag != element_kind::kArc)
        return true;
    return SetElementLength(e, e.strL, false);
}

bool CVeltranoView::MeasureElementValues(CCeliangLine& e)
{
    if (e.iFlag == element_kind::kTrayRiser || e.iFlag == element_kind::kTray) {
        e.iPointFlag = 0;
        e.dbBBx = 0;
    }
    if (e.iFlag == element_kind::kLine || e.iFlag == element_kind::kTray || e.iFlag == element_kind::kArc)
        return ComputeElementLength(e);
    if (e.iFlag == element_kind::kArea)
        return SetAreaValues(e);
    return true;
}

void CVeltranoView::RecomputeElementValues(CCeliangLine& e)
{
    // The new values are worked out on a copy and reach the element only
    // after the store took the counter and the change mark.
    CCeliangLine changed = e;
    const bool scaled = MeasureElementValues(changed);
    if (changed.iFlag == element_kind::kTrayRiser) {
        e.iPointFlag = changed.iPointFlag;
        e.dbBBx = changed.dbBBx;
        return;
    }
    const bool markChange = m_pProject && m_pProject->iShenji == 1 && e.iRowNum != -1 &&
                            (e.iDelFlag == 0 || e.iDelFlag == 1);
    if (markChange) {
        if (changed.strBeizhu.find("(X)") == std::string::npos)
            changed.strBeizhu += "(X)";
        changed.strXiugaiFlag = "1";
    }
    const auto takeValues = [&e, &changed] {
        e.iPointFlag = changed.iPointFlag;
        e.dbBBx = changed.dbBBx;
        e.strL = changed.strL;
        e.strS = changed.strS;
        e.strBeizhu = changed.strBeizhu;
        e.strXiugaiFlag = changed.strXiugaiFlag;
    };
    // The counter and the change mark keep no undo step: the control
    // measured the element, and its own step records the values.
    if (m_pProject && m_pProject->database && m_pDrawing && m_wndCad) {
        if (!Commit(
                [&](ReplayContext& ctx) {
                    ctx.StoreElementCount();
                    ctx.Keep(e);
                    takeValues();
                    if (markChange)
                        ctx.StoreReviewMark(e);
                },
                wxString::FromUTF8("图元的修改未能保存。")))
            return;
    } else {
        takeValues();
    }
    if (!scaled)
        MeasureAskForScale();
}

void CVeltranoView::ApplyScaleFactors()
{
    if (!m_wndCad || !m_pDrawing)
        return;
    auto [x, y] = m_wndCad->Scale();
    if (const auto given = ScaleTextFactor(m_pDrawing->strBilichi))
        x = static_cast<float>(*given);
    if (m_pDrawing->strBilichiZ.empty())
        y = x;
    else if (const auto given = ScaleTextFactor(m_pDrawing->strBilichiZ))
        y = static_cast<float>(*given);
    m_wndCad->SetScale(x, y);
}

void CVeltranoView::ApplySettings()
{
    if (!m_wndCad)
        return;
    const SettingsBlock& settings = Program().AppSettings;
    COrdaline& cad = *m_wndCad;
    const auto lock = cad.LockData();
    const SetDituCeliang& colours = settings.m_setDituCeliang;
    if (DissectCadFile* d = cad.Dissect()) {
        if (colours.iDituColor == 0)
            d->m_iGrey = 1;
        else if (colours.iDituColor == 1)
            d->m_iGrey = 0;
        cad.BaseChanged();
    }
    if (colours.iLock == 0 || colours.iLock == 1)
        cad.SetLockAdded(colours.iLock);
    GiveWiringSettings(cad, settings);
    GivePrecisionSettings(cad, settings);
    GiveSyncSettings(cad, settings);
    GiveElementDefaults(cad, settings);
    GiveBaseColour(cad, settings);
    cad.SetCurrentColour({colours.redCL, colours.greenCL, colours.blueCL});
    // The store holds the sizes as (s4, s3, s5, s2, s1, s6); the control
    // keeps them as (s3, s4, s5, s1, s2, s6).
    const auto& s = m_fCeliangChicun;
    const float sizes[6] = {s[1], s[0], s[2], s[4], s[3], s[5]};
    cad.SetElementSizes(sizes);
}

void CVeltranoView::GiveDrawingToControl()
{
    if (!m_wndCad || !m_pDrawing)
        return;
    Project* project = m_pDrawing->pProject ? m_pDrawing->pProject : m_pProject;
    m_wndCad->SetProjectContext(project, m_pDrawing->strName, m_pDrawing->strFileName);
}

void CVeltranoView::SetLengthValue(const CCeliangLine& e)
{
    if (const auto value = MeasureEvaluate(*this, e.strX); value && m_wndCad)
        m_wndCad->SetLengthValue(static_cast<float>(*value * 1000.0));
}

void CVeltranoView::ReadHeightValue()
{
    if (!m_wndCad)
        return;
    const std::optional<double> value = MeasureEvaluate(*this, MeasureHeightBoxText());
    if (!value)
        return;  // a height that is no number leaves the control's height as it was
    if (*value >= 0)
        m_wndCad->SetHeightValue(static_cast<float>(*value * 1000), true);
    else
        m_wndCad->SetHeightValue(0, m_wndCad->HeightGiven());
}

// ---- the events ----------------------------------------------------------------

namespace {

using MeasureList = std::vector<CCeliangLine*>;

// The list of new elements an event hands over; the view frees it.
std::unique_ptr<MeasureList> MeasureTakeList(std::intptr_t lParam)
{
    return std::unique_ptr<MeasureList>(reinterpret_cast<MeasureList*>(lParam));
}

CCeliangLine* MeasureElement(std::intptr_t lParam)
{
    return reinterpret_cast<CCeliangLine*>(lParam);
}

}  // namespace

void RegisterMeasuredValueEvents(DrawingEventTable& table)
{
    table.Add(4, [](CVeltranoView& view, std::intptr_t lParam) { view.ShowLength(lParam); });
    for (int code : {18, 20, 33})
        table.Add(code, [](CVeltranoView& view, std::intptr_t lParam) {
            if (const auto list = MeasureTakeList(lParam))
                view.MeasureNewElements(*list);
        });
    table.Add(19, [](CVeltranoView& view, std::intptr_t lParam) {
        if (const auto list = MeasureTakeList(lParam))
            view.ApplyRiserHeight(*list);
    });
    table.Add(196, [](CVeltranoView& view, std::intptr_t) { view.ApplyScaleFactors(); });
    table.Add(197, [](CVeltranoView& view, std::intptr_t) { view.GiveDrawingToControl(); });
    table.Add(205, [](CVeltranoView& view, std::intptr_t) { view.TakeRiserHeight(); });
    table.Add(314, [](CVeltranoView& view, std::intptr_t) { view.ApplySettings(); });
    table.Add(315, [](CVeltranoView& view, std::intptr_t lParam) {
        if (CCeliangLine* e = MeasureElement(lParam))
            view.MeasureElementIntoX(*e);
    });
    table.Add(500, [](CVeltranoView& view, std::intptr_t lParam) {
        if (CCeliangLine* e = MeasureElement(lParam))
            view.SetLengthValue(*e);
    });
    table.Add(503, [](CVeltranoView&, std::intptr_t lParam) {
        CCeliangLine* e = MeasureElement(lParam);
        CMFCToolBarLiguan* box = MeasureHeightBox();
        if (e && box)
            box->SetValue(platform::ToWx(e->strX));
    });
    table.Add(504, [](CVeltranoView& view, std::intptr_t) { view.ReadHeightValue(); });
}
