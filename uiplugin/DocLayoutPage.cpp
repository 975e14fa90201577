#include "DocLayoutPage.h"

#include <winspool.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "ModelCaps.h"
#include "Module.h"
#include "PrinterSettings.h"
#include "QVLock.h"
#include "SheetContext.h"

namespace {

constexpr int kTextChars = 260;
constexpr int kListTextChars = 128;
constexpr size_t kCommandBuffer = 64;
constexpr double kTenths = 10.0;
// The ranges of the number fields' up-downs: tenths of a millimetre, and whole millimetres.
constexpr int kOffsetTenths = 1000;
constexpr int kReserveTenths = 10000;
constexpr uint16_t kLocationMax = 255;

// Truncation toward zero, saturated at the ends of int (a NaN gives 0): the plain conversion of a value
// out of range is undefined, and the record may hold anything.
int32_t TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

struct ListRange {
    int32_t first;
    int32_t last;
};

ListRange SpeedRange(int32_t modelId) {
    const ModelCaps* caps = FindModelCaps(modelId);
    return caps ? ListRange{caps->speedMin, caps->speedMax} : ListRange{1, 8};
}

ListRange DensityRange(int32_t modelId) {
    const ModelCaps* caps = FindModelCaps(modelId);
    return caps ? ListRange{caps->densityMin, caps->densityMax} : ListRange{1, 15};
}

ListRange FadeLinesRange(int32_t modelId) {
    const ModelCaps* caps = FindModelCaps(modelId);
    return caps ? ListRange{caps->fadeLinesMin, caps->fadeLinesMax} : ListRange{0, 8};
}

bool InList(int32_t value, ListRange range) { return value >= range.first && value <= range.last; }

constexpr ListRange kMediaTypes{kMediaContinuous, kMediaMarkLabels}, kTwoChoices{0, 1}, kThreeChoices{0, 2};
constexpr ListRange kRotations{0, 3};

// A value no control of the list can show becomes the model's default.
template <class Field>
void KeepInList(Field& value, ListRange range, int32_t fallback) {
    if (!InList(value, range)) value = static_cast<Field>(fallback);
}

// A check box holds 0 or 1; anything else shows unchecked.
void KeepChecked(int32_t& value) {
    if (value != 1) value = 0;
}

// A millimetre field holds what its up-down can count: an end beyond it, 0 for what is no number.
void KeepMillimetres(float& value, int rangeTenths) {
    const float end = static_cast<float>(rangeTenths / kTenths);
    if (std::isnan(value)) value = 0.0f;
    else if (value > end) value = end;
    else if (value < -end) value = -end;
}

bool HasKeyOptions(int32_t modelId) { return modelId == 27 || modelId == 28; }
bool HasCmdType(int32_t modelId) { return modelId >= 30 && modelId <= 35; }
bool HasCutter(int32_t modelId) { return modelId >= 44 && modelId <= 47; }

// A string that does not load is left out, so later ones move up a place.
void FillStrings(HWND combo, const UINT* ids, size_t count) {
    int position = 0;
    for (size_t i = 0; i < count; ++i) {
        WCHAR text[kListTextChars] = {};
        if (LoadStringW(ghModule, ids[i], text, kListTextChars) > 0) {
            SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(position++), reinterpret_cast<LPARAM>(text));
        }
    }
}

void FillNumbers(HWND combo, ListRange range, const wchar_t* format) {
    int position = 0;
    for (int64_t value = range.first; value <= range.last; ++value) {
        WCHAR text[kListTextChars] = {};
        swprintf_s(text, kListTextChars, format, static_cast<int>(value));
        SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(position++), reinterpret_cast<LPARAM>(text));
    }
}

void Select(HWND combo, int64_t index) {
    // An index beyond int selects nothing, as any other index outside the list does.
    WPARAM wanted = index < INT32_MIN || index > INT32_MAX ? static_cast<WPARAM>(-1)
                                                           : static_cast<WPARAM>(static_cast<int>(index));
    SendMessageW(combo, CB_SETCURSEL, wanted, 0);
}

void Check(HWND box) { SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0); }

void Hide(HWND control) { ShowWindow(control, SW_HIDE); }

// A millimetre field: the up-down counts tenths, the edit shows the truncated tenths. The product is the
// single-precision one the edit's own rule takes, so that a stored 0.7 shows as 0.7, not 0.6, and an OK
// that changed nothing reads back what was stored.
void ShowMillimetres(HWND upDown, HWND edit, int range, float value) {
    SendMessageW(upDown, UDM_SETRANGE32, static_cast<WPARAM>(-range), range);
    SendMessageW(upDown, UDM_SETBASE, 10, 0);
    SendMessageW(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    double tenths = static_cast<double>(value) * kTenths;
    if (std::fabs(tenths) <= FLT_MAX) tenths = static_cast<float>(tenths);  // beyond, it saturates anyway
    SendMessageW(upDown, UDM_SETPOS32, 0, TruncateToInt(tenths));
    // Where the up-down kept it: a record value beyond the range shows as the nearest end.
    auto position = static_cast<int32_t>(SendMessageW(upDown, UDM_GETPOS32, 0, 0));
    WCHAR text[kTextChars] = {};
    swprintf_s(text, kTextChars, L"%.1f", static_cast<double>(static_cast<float>(position)) / kTenths);
    SetWindowTextW(edit, text);
}

// The up-down that goes with an edit, and the reverse; 0 for neither.
struct FieldPair {
    int edit;
    int upDown;
    bool whole;
};
constexpr FieldPair kFields[] = {
    {IDC_OFFSET_X, IDC_OFFSET_X_SPIN, false},       {IDC_OFFSET_Y, IDC_OFFSET_Y_SPIN, false},
    {IDC_HEAD_RESERVE, IDC_HEAD_RESERVE_SPIN, false}, {IDC_TAIL_RESERVE, IDC_TAIL_RESERVE_SPIN, false},
    {IDC_PAPER_LOCATION, IDC_PAPER_LOCATION_SPIN, true},
};

const FieldPair* FieldOfEdit(int id) {
    for (const FieldPair& f : kFields) {
        if (f.edit == id) return &f;
    }
    return nullptr;
}

const FieldPair* FieldOfUpDown(int id) {
    for (const FieldPair& f : kFields) {
        if (f.upDown == id) return &f;
    }
    return nullptr;
}

}  // namespace

QVPrinterSettings* CDocLayoutPage::Settings() const { return m_pContext ? m_pContext->pSettings : nullptr; }

void CDocLayoutPage::SignalChanged() {
    SendMessageW(GetParent(m_hWnd), PSM_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

int CDocLayoutPage::Selection(int comboId) const {
    return static_cast<int>(SendMessageW(Item(comboId), CB_GETCURSEL, 0, 0));
}

// Without a record there is nothing to show; the page stays as its template made it.
LRESULT CDocLayoutPage::InitPage(UINT, WPARAM, LPARAM, BOOL&) {
    CenterWindow(GetParent(m_hWnd));
    if (!Settings()) return TRUE;
    if (m_initialized) {
        // A dialog made again shows what the user had made of the page: the choices that wait for Apply, and
        // the edits as they stood at its start or last store, since those typed since went with the old one.
        QVPrinterSettings* s = Settings();
        s->mediaType = m_pendingMediaType;
        s->gapCutType = m_pendingGapCutType;
        s->printMethod = m_pendingPrintMethod;
        s->offsetX = m_shown.offsetX;
        s->offsetY = m_shown.offsetY;
        s->headReserve = m_shown.headReserve;
        s->tailReserve = m_shown.tailReserve;
        s->paperLocationOffset = m_shown.paperLocationOffset;
    }
    InitOffsets();
    InitRotation();
    InitEffect();
    InitKeyOptions();
    InitSpeed();
    InitDensity();
    InitMediaType();
    InitCmdType();
    InitFadeLines();
    InitCutter();
    InitGapCutType();
    InitPrintMethod();
    InitAlignMode();
    InitPaperCut();
    InitPaperLocation();
    if (!m_initialized) m_shown = Displayed(*Settings());
    m_initialized = 1;
    return TRUE;  // the dialog manager sets the default focus
}

void CDocLayoutPage::InitOffsets() {
    ShowMillimetres(Item(IDC_OFFSET_X_SPIN), Item(IDC_OFFSET_X), kOffsetTenths, Settings()->offsetX);
    ShowMillimetres(Item(IDC_OFFSET_Y_SPIN), Item(IDC_OFFSET_Y), kOffsetTenths, Settings()->offsetY);
}

void CDocLayoutPage::InitRotation() {
    static const int kRadios[] = {IDC_ROTATE_0, IDC_ROTATE_90, IDC_ROTATE_180, IDC_ROTATE_270};
    int32_t rotation = Settings()->rotation;
    if (rotation >= 0 && rotation <= 3) Check(Item(kRadios[rotation]));
}

void CDocLayoutPage::InitEffect() {
    if (Settings()->mirror == 1) Check(Item(IDC_MIRROR));
    if (Settings()->inverse == 1) Check(Item(IDC_INVERSE));
}

void CDocLayoutPage::InitKeyOptions() {
    const QVPrinterSettings* s = Settings();
    if (HasKeyOptions(s->modelId)) {
        if (s->autoDotted == 1) Check(Item(IDC_AUTO_DOTTED));
        if (s->pauseKey == 1) Check(Item(IDC_PAUSE_KEY));
        if (s->watermark == 1) Check(Item(IDC_WATERMARK));
        return;
    }
    Hide(Item(IDC_AUTO_DOTTED));
    Hide(Item(IDC_PAUSE_KEY));
    Hide(Item(IDC_WATERMARK));
}

void CDocLayoutPage::InitSpeed() {
    ListRange range = SpeedRange(Settings()->modelId);
    FillNumbers(Item(IDC_SPEED), range, L"%.d");
    Select(Item(IDC_SPEED), static_cast<int64_t>(Settings()->speed) - range.first);
}

void CDocLayoutPage::InitDensity() {
    ListRange range = DensityRange(Settings()->modelId);
    FillNumbers(Item(IDC_DENSITY), range, L"%.d");
    Select(Item(IDC_DENSITY), static_cast<int64_t>(Settings()->density) - range.first);
}

void CDocLayoutPage::EnableByMediaType() {
    EnableWindow(Item(IDC_GAP_CUT_TYPE), m_pendingMediaType == kMediaGapLabels);
    EnableWindow(Item(IDC_PAPER_LOCATION_SPIN), m_pendingMediaType == kMediaMarkLabels);
    EnableWindow(Item(IDC_PAPER_LOCATION), m_pendingMediaType == kMediaMarkLabels);
}

void CDocLayoutPage::InitMediaType() {
    static const UINT kStrings[] = {IDS_MEDIA_CONTINUOUS, IDS_MEDIA_GAP_LABELS, IDS_MEDIA_MARK_LABELS};
    FillStrings(Item(IDC_MEDIA_TYPE), kStrings, 3);
    m_pendingMediaType = Settings()->mediaType;
    EnableByMediaType();
    Select(Item(IDC_MEDIA_TYPE), m_pendingMediaType);
}

void CDocLayoutPage::InitCmdType() {
    const QVPrinterSettings* s = Settings();
    if (!HasCmdType(s->modelId)) {
        Hide(Item(IDC_CMD_TYPE));
        Hide(Item(IDC_CMD_TYPE_LABEL));
        return;
    }
    static const UINT kStrings[] = {IDS_CMD_TSPL, IDS_CMD_ESC_POS};
    FillStrings(Item(IDC_CMD_TYPE), kStrings, 2);
    Select(Item(IDC_CMD_TYPE), s->cmdType);
    if (s->cmdType == kCmdEscPos) EnableByCmdType(FALSE);
    else if (s->cmdType == kCmdTspl) EnableByCmdType(TRUE);
}

void CDocLayoutPage::InitFadeLines() {
    const QVPrinterSettings* s = Settings();
    if (!HasCmdType(s->modelId)) {
        Hide(Item(IDC_FADE_LINES));
        Hide(Item(IDC_FADE_LINES_LABEL));
        return;
    }
    ListRange range = FadeLinesRange(s->modelId);
    FillNumbers(Item(IDC_FADE_LINES), range, L"%d");
    Select(Item(IDC_FADE_LINES), static_cast<int64_t>(s->fadeLines) - range.first);
}

void CDocLayoutPage::InitCutter() {
    if (!HasCutter(Settings()->modelId)) {
        Hide(Item(IDC_CUTTER));
        return;
    }
    if (Settings()->cutter == 1) Check(Item(IDC_CUTTER));
}

void CDocLayoutPage::InitGapCutType() {
    static const UINT kStrings[] = {IDS_CUT_ON_PAGE, IDS_CUT_ON_LAST};
    FillStrings(Item(IDC_GAP_CUT_TYPE), kStrings, 2);
    m_pendingGapCutType = Settings()->gapCutType;
    Select(Item(IDC_GAP_CUT_TYPE), m_pendingGapCutType);
}

void CDocLayoutPage::InitPrintMethod() {
    static const UINT kStrings[] = {IDS_PRINT_METHOD_DEFAULT, IDS_PRINT_METHOD_SAVE_ENERGY};
    FillStrings(Item(IDC_PRINT_METHOD), kStrings, 2);
    m_pendingPrintMethod = Settings()->printMethod;
    Select(Item(IDC_PRINT_METHOD), m_pendingPrintMethod);
}

void CDocLayoutPage::InitAlignMode() {
    static const UINT kStrings[] = {IDS_ALIGN_CENTER, IDS_ALIGN_LEFT, IDS_ALIGN_RIGHT};
    FillStrings(Item(IDC_ALIGN_MODE), kStrings, 3);
    Select(Item(IDC_ALIGN_MODE), Settings()->alignMode);
}

void CDocLayoutPage::InitPaperCut() {
    static const UINT kStrings[] = {IDS_PAPER_CUT_NONE, IDS_PAPER_CUT_HEAD_AND_TAIL, IDS_PAPER_CUT_TAIL};
    FillStrings(Item(IDC_PAPER_CUT_MODE), kStrings, 3);
    Select(Item(IDC_PAPER_CUT_MODE), Settings()->paperCutMode);
    ShowMillimetres(Item(IDC_HEAD_RESERVE_SPIN), Item(IDC_HEAD_RESERVE), kReserveTenths, Settings()->headReserve);
    ShowMillimetres(Item(IDC_TAIL_RESERVE_SPIN), Item(IDC_TAIL_RESERVE), kReserveTenths, Settings()->tailReserve);
}

void CDocLayoutPage::InitPaperLocation() {
    HWND upDown = Item(IDC_PAPER_LOCATION_SPIN);
    HWND edit = Item(IDC_PAPER_LOCATION);
    SendMessageW(upDown, UDM_SETRANGE32, 0, kLocationMax);
    SendMessageW(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SendMessageW(upDown, UDM_SETPOS32, 0, Settings()->paperLocationOffset);
    // The edit shows what the up-down kept: a stored value beyond its range is never shown, nor stored back.
    WCHAR text[kTextChars] = {};
    swprintf_s(text, kTextChars, L"%d", static_cast<int>(SendMessageW(upDown, UDM_GETPOS32, 0, 0)));
    SetWindowTextW(edit, text);
}

void CDocLayoutPage::EnableByCmdType(BOOL enable) {
    EnableWindow(Item(IDC_FADE_LINES), !enable);
    static const int kTsplOnly[] = {IDC_MEDIA_TYPE, IDC_DENSITY,  IDC_SPEED,        IDC_OFFSET_X,
                                    IDC_OFFSET_X_SPIN, IDC_OFFSET_Y, IDC_OFFSET_Y_SPIN};
    for (int id : kTsplOnly) EnableWindow(Item(id), enable);
}

LRESULT CDocLayoutPage::CheckRule(int boxId, int32_t& field) {
    int32_t wanted = SendMessageW(Item(boxId), BM_GETCHECK, 0, 0) != 0 ? 1 : 0;
    if (field == wanted) return 0;
    field = wanted;
    SignalChanged();
    return 0;
}

LRESULT CDocLayoutPage::RotateRule(int32_t value) {
    if (Settings()->rotation == value) return 0;
    Settings()->rotation = value;
    SignalChanged();
    return 0;
}

QVPrinterSettings CDocLayoutPage::Defaults() const {
    QVPrinterSettings defaults;
    DefaultPrinterSettings(Settings()->modelId, &defaults);
    return defaults;
}

// A list left without a selection stands for the model's default: the record never holds what no entry
// means.
int32_t CDocLayoutPage::Chosen(int comboId, int32_t first, int32_t fallback) const {
    int selection = Selection(comboId);
    return selection == CB_ERR ? fallback : selection + first;
}

LRESULT CDocLayoutPage::NumberListRule(int comboId, int32_t& field, int32_t first, int32_t fallback) {
    int32_t stored = Chosen(comboId, first, fallback);
    if (field == stored) return 0;
    field = stored;
    SignalChanged();
    return 0;
}

// Each handler below has nothing to change without a record.
LRESULT CDocLayoutPage::OnMirror(WORD, WORD, HWND, BOOL&) { return Settings() ? CheckRule(IDC_MIRROR, Settings()->mirror) : 0; }
LRESULT CDocLayoutPage::OnInverse(WORD, WORD, HWND, BOOL&) { return Settings() ? CheckRule(IDC_INVERSE, Settings()->inverse) : 0; }
LRESULT CDocLayoutPage::OnAutoDotted(WORD, WORD, HWND, BOOL&) {
    return Settings() ? CheckRule(IDC_AUTO_DOTTED, Settings()->autoDotted) : 0;
}
LRESULT CDocLayoutPage::OnPauseKey(WORD, WORD, HWND, BOOL&) { return Settings() ? CheckRule(IDC_PAUSE_KEY, Settings()->pauseKey) : 0; }
LRESULT CDocLayoutPage::OnWatermark(WORD, WORD, HWND, BOOL&) {
    return Settings() ? CheckRule(IDC_WATERMARK, Settings()->watermark) : 0;
}
LRESULT CDocLayoutPage::OnCutter(WORD, WORD, HWND, BOOL&) { return Settings() ? CheckRule(IDC_CUTTER, Settings()->cutter) : 0; }
LRESULT CDocLayoutPage::OnRotate0(WORD, WORD, HWND, BOOL&) { return Settings() ? RotateRule(0) : 0; }
LRESULT CDocLayoutPage::OnRotate90(WORD, WORD, HWND, BOOL&) { return Settings() ? RotateRule(1) : 0; }
LRESULT CDocLayoutPage::OnRotate180(WORD, WORD, HWND, BOOL&) { return Settings() ? RotateRule(2) : 0; }
LRESULT CDocLayoutPage::OnRotate270(WORD, WORD, HWND, BOOL&) { return Settings() ? RotateRule(3) : 0; }

LRESULT CDocLayoutPage::OnSpeed(WORD, WORD, HWND, BOOL&) {
    if (!Settings()) return 0;
    return NumberListRule(IDC_SPEED, Settings()->speed, SpeedRange(Settings()->modelId).first, Defaults().speed);
}

LRESULT CDocLayoutPage::OnDensity(WORD, WORD, HWND, BOOL&) {
    if (!Settings()) return 0;
    return NumberListRule(IDC_DENSITY, Settings()->density, DensityRange(Settings()->modelId).first, Defaults().density);
}

LRESULT CDocLayoutPage::OnFadeLines(WORD, WORD, HWND, BOOL&) {
    if (!Settings()) return 0;
    return NumberListRule(IDC_FADE_LINES, Settings()->fadeLines, FadeLinesRange(Settings()->modelId).first,
                          Defaults().fadeLines);
}

LRESULT CDocLayoutPage::OnCmdType(WORD, WORD, HWND, BOOL&) {
    QVPrinterSettings* s = Settings();
    if (!s) return 0;
    int32_t value = Chosen(IDC_CMD_TYPE, 0, Defaults().cmdType);
    bool changed = value != s->cmdType;
    if (changed) s->cmdType = value;
    if (s->cmdType == kCmdEscPos) EnableByCmdType(FALSE);
    else if (s->cmdType == kCmdTspl) EnableByCmdType(TRUE);
    if (changed) SignalChanged();
    return 0;
}

LRESULT CDocLayoutPage::OnMediaType(WORD, WORD, HWND, BOOL&) {
    int32_t value = Selection(IDC_MEDIA_TYPE);
    if (value != m_pendingMediaType) {
        m_pendingMediaType = value;
        SignalChanged();
    }
    EnableByMediaType();
    return 0;
}

LRESULT CDocLayoutPage::OnGapCutType(WORD, WORD, HWND, BOOL&) {
    int32_t value = Selection(IDC_GAP_CUT_TYPE);
    if (value == m_pendingGapCutType) return 0;
    m_pendingGapCutType = value;
    SignalChanged();
    return 0;
}

LRESULT CDocLayoutPage::OnPrintMethod(WORD, WORD, HWND, BOOL&) {
    int32_t value = Selection(IDC_PRINT_METHOD);
    if (value == m_pendingPrintMethod) return 0;
    m_pendingPrintMethod = value;
    SignalChanged();
    return 0;
}

LRESULT CDocLayoutPage::OnAlignMode(WORD, WORD, HWND, BOOL&) {
    QVPrinterSettings* s = Settings();
    if (!s) return 0;
    auto value = static_cast<int8_t>(Chosen(IDC_ALIGN_MODE, 0, Defaults().alignMode) & 0xFF);
    if (value == s->alignMode) return 0;
    s->alignMode = value;
    SignalChanged();
    return 0;
}

LRESULT CDocLayoutPage::OnPaperCutMode(WORD, WORD, HWND, BOOL&) {
    QVPrinterSettings* s = Settings();
    if (!s) return 0;
    auto value = static_cast<int8_t>(Chosen(IDC_PAPER_CUT_MODE, 0, Defaults().paperCutMode) & 0xFF);
    if (value == s->paperCutMode) return 0;
    s->paperCutMode = value;
    SignalChanged();
    return 0;
}

// A failed tune shows nothing: the printer simply does not tune.
LRESULT CDocLayoutPage::OnPaperAutoTune(WORD, WORD, HWND, BOOL&) {
    SendAutoTuneCmd();
    return 0;
}

LRESULT CDocLayoutPage::OnEditKillFocus(WORD, WORD id, HWND, BOOL&) {
    const FieldPair* field = FieldOfEdit(id);
    if (!field) return 0;
    VEdit edit(Item(field->edit));
    HWND upDown = Item(field->upDown);
    int moved = field->whole ? SyncSpinInt(edit, upDown, 0) : SyncSpinFloat(edit, upDown, 10.0f, 0);
    if (moved) SignalChanged();
    return 0;
}

float CDocLayoutPage::ReadField(int editId) const {
    const FieldPair* field = FieldOfEdit(editId);
    return ReadEditInRange(VEdit(Item(editId)), Item(field->upDown), field->whole ? 1.0f : 10.0f);
}

// The up-down goes on with its own step afterwards: the page never cancels one.
LRESULT CDocLayoutPage::OnSpin(int, LPNMHDR header, BOOL&) {
    const FieldPair* field = header ? FieldOfUpDown(static_cast<int>(header->idFrom)) : nullptr;
    if (!field) return 0;
    int delta = reinterpret_cast<LPNMUPDOWN>(header)->iDelta;
    VEdit edit(Item(field->edit));
    HWND upDown = Item(field->upDown);
    if (field->whole) SyncSpinInt(edit, upDown, delta);
    else SyncSpinFloat(edit, upDown, 10.0f, delta);
    SignalChanged();
    return 0;
}

BOOL CDocLayoutPage::SendAutoTuneCmd() {
    BYTE command[kCommandBuffer] = {};
    command[0] = 0x1B;
    command[1] = 0x1B;
    return SendRawCommand(command, 2);
}

BOOL CDocLayoutPage::SendMediaTypeCmd(int32_t mediaType, int32_t gapCutType) {
    BYTE command[kCommandBuffer] = {};
    DWORD length = 0;
    int parameter = -1;
    if (mediaType == kMediaContinuous) parameter = 0;
    else if (mediaType == kMediaGapLabels && gapCutType == 0) parameter = 1;
    else if (mediaType == kMediaGapLabels && gapCutType == 1) parameter = 2;
    else if (mediaType == kMediaMarkLabels) parameter = 3;
    if (parameter >= 0) {
        command[0] = 0x1B;
        command[1] = 0x01;
        command[2] = static_cast<BYTE>(parameter);
        length = 3;
    }
    return SendRawCommand(command, length);
}

// The device's byte is the opposite of the stored choice: 1 for "Default", 0 for "Save Energy".
BOOL CDocLayoutPage::SendPrintMethodCmd(int32_t printMethod) {
    BYTE command[kCommandBuffer] = {};
    DWORD length = 0;
    if (printMethod == 0 || printMethod == 1) {
        command[0] = 0x1B;
        command[1] = 0x05;
        command[2] = printMethod == 0 ? 1 : 0;
        length = 3;
    }
    return SendRawCommand(command, length);
}

BOOL CDocLayoutPage::SendPaperLocationCmd(BYTE offset) {
    BYTE command[kCommandBuffer] = {};
    command[0] = 0x1B;
    command[1] = 0x04;
    command[2] = offset;
    return SendRawCommand(command, 3);
}

// A record written elsewhere may hold what none of the page's controls can: a store brings such a value
// within them, a choice on the model's default, a number to the end of its range. Controls the model does
// not show leave their fields alone.
void CDocLayoutPage::KeepWithinControls(QVPrinterSettings* r) const {
    const int32_t model = Settings()->modelId;
    QVPrinterSettings defaults = Defaults();
    KeepInList(r->mediaType, kMediaTypes, defaults.mediaType);
    KeepInList(r->gapCutType, kTwoChoices, defaults.gapCutType);
    KeepInList(r->printMethod, kTwoChoices, defaults.printMethod);
    KeepInList(r->rotation, kRotations, defaults.rotation);
    KeepInList(r->speed, SpeedRange(model), defaults.speed);
    KeepInList(r->density, DensityRange(model), defaults.density);
    KeepInList(r->alignMode, kThreeChoices, defaults.alignMode);
    KeepInList(r->paperCutMode, kThreeChoices, defaults.paperCutMode);
    KeepChecked(r->mirror);
    KeepChecked(r->inverse);
    if (HasKeyOptions(model)) {
        KeepChecked(r->autoDotted);
        KeepChecked(r->pauseKey);
        KeepChecked(r->watermark);
    }
    if (HasCmdType(model)) {
        KeepInList(r->cmdType, kTwoChoices, defaults.cmdType);
        KeepInList(r->fadeLines, FadeLinesRange(model), defaults.fadeLines);
    }
    if (HasCutter(model)) KeepChecked(r->cutter);
    KeepMillimetres(r->offsetX, kOffsetTenths);
    KeepMillimetres(r->offsetY, kOffsetTenths);
    KeepMillimetres(r->headReserve, kReserveTenths);
    KeepMillimetres(r->tailReserve, kReserveTenths);
    if (r->paperLocationOffset > kLocationMax) r->paperLocationOffset = kLocationMax;
}

// What the user has made of the page: the settings its handlers stored at once, which change only by the
// user's hand, the choices the printer keeps (a list left without a selection changes nothing), and the
// edits as they read now. A dialog that went took its edits along: they count as untouched.
QVPrinterSettings CDocLayoutPage::Displayed(const QVPrinterSettings& before) const {
    QVPrinterSettings shown = *Settings();
    shown.mediaType = InList(m_pendingMediaType, kMediaTypes) ? m_pendingMediaType : before.mediaType;
    shown.gapCutType = InList(m_pendingGapCutType, kTwoChoices) ? m_pendingGapCutType : before.gapCutType;
    shown.printMethod = InList(m_pendingPrintMethod, kTwoChoices) ? m_pendingPrintMethod : before.printMethod;
    if (m_hWnd) {
        // Typed and committed with Enter, an edit was never put in step with its up-down: its range holds.
        shown.offsetX = ReadField(IDC_OFFSET_X);
        shown.offsetY = ReadField(IDC_OFFSET_Y);
        shown.headReserve = ReadField(IDC_HEAD_RESERVE);
        shown.tailReserve = ReadField(IDC_TAIL_RESERVE);
        shown.paperLocationOffset = static_cast<uint16_t>(
            static_cast<uint32_t>(TruncateToInt(static_cast<double>(ReadField(IDC_PAPER_LOCATION)))) & 0xFFFF);
    } else {
        shown.offsetX = before.offsetX;
        shown.offsetY = before.offsetY;
        shown.headReserve = before.headReserve;
        shown.tailReserve = before.tailReserve;
        shown.paperLocationOffset = before.paperLocationOffset;
    }
    return shown;
}

namespace {

// The settings the printer keeps, in the order their commands go: media type with its gap cut type, print
// method, paper location offset.
bool KeptDiffers(int setting, const QVPrinterSettings& a, const QVPrinterSettings& b) {
    switch (setting) {
    case 0: return a.mediaType != b.mediaType || a.gapCutType != b.gapCutType;
    case 1: return a.printMethod != b.printMethod;
    default: return a.paperLocationOffset != b.paperLocationOffset;
    }
}

}  // namespace

// Under StoreLock: another sheet's Apply that stopped may have told the printer something the record does
// not show.
unsigned long CDocLayoutPage::s_keptSent[CDocLayoutPage::kPrinterKept] = {};

BOOL CDocLayoutPage::SendPrinterKept(int setting, const QVPrinterSettings& record) {
    switch (setting) {
    case 0: return SendMediaTypeCmd(record.mediaType, record.gapCutType);
    case 1: return SendPrintMethodCmd(record.printMethod);
    default: return SendPaperLocationCmd(static_cast<BYTE>(record.paperLocationOffset & 0xFF));
    }
}

// The store lays what the user changed since the page's start or its last store over the printer's record
// as it stands, so a field another program stored meanwhile is kept, and brings a stored value no control
// can hold within them. A record that cannot be read stops the commit before anything is sent.
//
// A setting the printer keeps goes to the printer, with the value the record will hold, when this page's
// user changed it, when the record is to hold another value, or when this page sent a command for it since
// its last store; not when its last command for it went through with this very value while nothing of the
// module wrote the record or sent a command for the setting since and the record is as it was then.
// Another sheet's Apply that stopped may have told the printer anything, and so may a command of this page
// that failed after its bytes went: a command sent twice does no harm, one missed leaves printer and record
// apart. A setting is stored only once its command went through: a failed command stops the commit, so the
// next Apply sends it again, and only it.
int CDocLayoutPage::Apply() {
    if (!m_initialized || !Settings()) return 0;
    PrinterUse printer(*this);  // also the DEVMODE's: a sheet that ended stores nothing
    QVPrinterSettings stored;
    if (!printer.handle || !ReadPrinterSettings(printer.handle, &stored)) return 0;
    const QVPrinterSettings shown = Displayed(m_shown);
    QVPrinterSettings target = stored;
    TakeChanges(m_shown, shown, &target);
    KeepWithinControls(&target);

    for (int setting = 0; setting < kPrinterKept; ++setting) {
        Told& told = m_told[setting];
        bool holds = told.known && told.atWrite == RecordWrites() && told.atSent == s_keptSent[setting] &&
                     std::memcmp(&told.over, &stored, sizeof stored) == 0 && !KeptDiffers(setting, told.value, target);
        bool due = told.sent || KeptDiffers(setting, m_shown, shown) || KeptDiffers(setting, stored, target);
        if (holds || !due) continue;
        told.sent = true;
        told.known = false;
        ++s_keptSent[setting];
        if (!SendPrinterKept(setting, target)) return 0;
        told = Told{true, true, target, stored, RecordWrites(), s_keptSent[setting]};
    }
    if (!StoreRecord(printer.handle, m_pContext->pOemDevMode, m_pContext->pPublicDM, &target)) return 0;
    for (Told& told : m_told) told = Told{};
    m_shown = shown;
    return 1;
}
