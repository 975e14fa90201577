/*
 * Keeps the print server's user forms for the Custom Paper Manager page. At init the list gets one
 * row per enumerated form whose flags are FORM_USER, and the six edits start at 0.0 mm. Selecting
 * a row reads that form back with GetFormW into the edits; Save turns the edits into tenths and
 * hands them to AddFormW, and Delete calls DeleteFormW for the selected row. Each spooler call
 * holds a PrinterUse only for its own scope, and the list changes only after the spooler call
 * succeeded. Arrows and lost focus keep each edit and its up-down in step through SyncSpinFloat.
 */
#include "DocPaperSizeManagePage.h"

#include <prsht.h>
#include <winspool.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwchar>

#include "SheetContext.h"

namespace {

constexpr int kNameChars = 260;
constexpr int kItemChars = 1024;
constexpr int kTextChars = 64;
// Edits show millimetres while up-downs and the form helpers count tenths, so 12.5 mm is 125.
constexpr float kTenthsPerMillimetre = 10.0f;
// Up-down maxima in tenths: 10000 is 1000.0 mm of width, 50000 is 5000.0 mm of length and 1000 is
// 100.0 mm for each margin.
constexpr int kWidthMax = 10000;
constexpr int kLengthMax = 50000;
constexpr int kMarginMax = 1000;

// Owns a GlobalAlloc buffer, so that every way out of a spooler read frees it.
class GlobalBuffer {
public:
    explicit GlobalBuffer(SIZE_T size) : m_p(static_cast<LPBYTE>(GlobalAlloc(GPTR, size))) {}
    ~GlobalBuffer() {
        if (m_p) GlobalFree(m_p);
    }
    GlobalBuffer(const GlobalBuffer&) = delete;
    GlobalBuffer& operator=(const GlobalBuffer&) = delete;
    LPBYTE get() const { return m_p; }

private:
    LPBYTE m_p;
};

// Saturated where a plain conversion of a value outside int would be undefined; a NaN gives 0.
int TruncateToInt(float value) {
    if (std::isnan(value)) return 0;
    // 2147483648.0f is 2^31; INT_MAX itself has no exact float and rounds up to that value, so the
    // bound is written as the first float that no longer fits.
    if (value >= 2147483648.0f) return INT_MAX;
    if (value < -2147483648.0f) return INT_MIN;
    return static_cast<int>(value);
}

// Within the field's up-down range even when the edit was never put in step with it.
int ToTenths(const VEdit& edit, HWND upDown) {
    float millimetres = VPage::ReadEditInRange(edit, upDown, kTenthsPerMillimetre);
    // The product is truncated toward zero, so 12.35 mm becomes 123 tenths.
    float product = static_cast<float>(static_cast<double>(millimetres) * kTenthsPerMillimetre);
    return TruncateToInt(product);
}

// Tenths to thousandths; huge typed values saturate instead of overflowing, and the spooler judges them.
LONG ToThousandths(long long tenths) {
    // One tenth of a millimetre is 100 thousandths: 2100 tenths (210.0 mm) becomes 210000. The
    // product is taken in long long so it cannot overflow before it is saturated.
    long long value = tenths * 100;
    if (value > INT_MAX) return INT_MAX;  // LONG is 32 bits on Windows
    if (value < INT_MIN) return INT_MIN;
    return static_cast<LONG>(value);
}

// Truncates toward zero, so 210049 thousandths reads back as 2100 tenths and any part below a
// tenth is dropped.
int ThousandthsToTenths(long long thousandths) { return static_cast<int>(thousandths / 100); }

void ShowTenths(HWND edit, int tenths) {
    WCHAR text[kTextChars] = {};
    // One decimal from tenths: 125 shows as "12.5".
    swprintf_s(text, kTextChars, L"%.1f", static_cast<double>(static_cast<float>(tenths) / kTenthsPerMillimetre));
    SetWindowTextW(edit, text);
}

// Copies the first column's text of row index into text, holding at most count characters with the
// terminator.
BOOL ItemText(HWND list, int index, LPWSTR text, int count) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = count;
    return SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) != 0;
}

void InsertItem(HWND list, int index, LPCWSTR text) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.iSubItem = 0;
    item.pszText = const_cast<LPWSTR>(text);
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

}  // namespace

// The imageable area is stored as edges, not margins: width 1000 with right margin 50 gives a
// right edge at 950 tenths, sent as 95000. The subtraction is done in long long so it cannot
// overflow first.
BOOL AddUserForm(HANDLE hPrinter, LPCWSTR name, int width, int length, int left, int top, int right, int bottom) {
    if (!hPrinter) return FALSE;
    FORM_INFO_1W form{};
    form.Flags = FORM_USER;
    form.pName = const_cast<LPWSTR>(name);
    form.Size.cx = ToThousandths(width);
    form.Size.cy = ToThousandths(length);
    form.ImageableArea.left = ToThousandths(left);
    form.ImageableArea.top = ToThousandths(top);
    form.ImageableArea.right = ToThousandths(static_cast<long long>(width) - right);
    form.ImageableArea.bottom = ToThousandths(static_cast<long long>(length) - bottom);
    return AddFormW(hPrinter, 1, reinterpret_cast<LPBYTE>(&form));
}

BOOL GetFormInfo(HANDLE hPrinter, LPCWSTR name, int size[2], int margins[4]) {
    if (!hPrinter) return FALSE;
    LPWSTR formName = const_cast<LPWSTR>(name);
    DWORD needed = 0;
    // A call without a buffer only asks for the size; needed staying 0 means the form could not be
    // found or read, and nothing is written to the outputs.
    GetFormW(hPrinter, formName, 1, nullptr, 0, &needed);
    if (needed == 0) return FALSE;
    GlobalBuffer buffer(needed);
    if (!buffer.get()) return FALSE;
    if (!GetFormW(hPrinter, formName, 1, buffer.get(), needed, &needed)) return FALSE;
    // The buffer holds the FORM_INFO_1W followed by the strings it points to, which is why its
    // size comes from the spooler rather than sizeof.
    const FORM_INFO_1W& form = *reinterpret_cast<const FORM_INFO_1W*>(buffer.get());
    size[0] = ThousandthsToTenths(form.Size.cx);
    size[1] = ThousandthsToTenths(form.Size.cy);
    margins[0] = ThousandthsToTenths(form.ImageableArea.left);
    margins[1] = ThousandthsToTenths(form.ImageableArea.top);
    // The reverse of AddUserForm: a margin is the paper's extent minus the imageable edge on that
    // side.
    margins[2] = ThousandthsToTenths(static_cast<long long>(form.Size.cx) - form.ImageableArea.right);
    margins[3] = ThousandthsToTenths(static_cast<long long>(form.Size.cy) - form.ImageableArea.bottom);
    return TRUE;
}

LRESULT CDocPaperSizeManagePage::InitPage(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    FillFormList();
    InitSizeSpins();
    InitMarginSpins();
    CenterWindow(GetParent(m_hWnd));
    bHandled = TRUE;
    return TRUE;  // the dialog manager sets the default focus
}

// Only user forms can be deleted here, so built-in and printer forms stay out of the list.
void CDocPaperSizeManagePage::FillFormList() {
    PrinterUse use(*this);
    HANDLE printer = use.handle;
    if (!printer) return;
    DWORD needed = 0;
    DWORD returned = 0;
    // Same size-first pattern as GetFormInfo; with no forms or no buffer the list is left without
    // a column.
    EnumFormsW(printer, 1, nullptr, 0, &needed, &returned);
    if (needed == 0) return;
    GlobalBuffer buffer(needed);
    if (!buffer.get()) return;
    if (!EnumFormsW(printer, 1, buffer.get(), needed, &needed, &returned)) return;

    HWND list = Item(IDC_FORM_LIST);
    RECT client{};
    GetClientRect(list, &client);
    WCHAR title[] = L"Name";
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
    column.fmt = LVCFMT_LEFT;
    column.pszText = title;
    // One column spans the whole client width.
    column.cx = client.right - client.left;
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));

    const FORM_INFO_1W* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.get());
    int added = 0;
    // Rows are numbered by added, not by i, so skipped built-in and printer forms leave no gaps.
    for (DWORD i = 0; i < returned; ++i) {
        if (forms[i].Flags != FORM_USER) continue;
        InsertItem(list, added++, forms[i].pName);
    }
}

void CDocPaperSizeManagePage::InitSpin(int upDownId, int editId, int maximum) {
    HWND upDown = Item(upDownId);
    HWND edit = Item(editId);
    // Range is 0 to maximum in tenths; the position starts at 0, matching the "0.0" written to the
    // edit.
    SendMessageW(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SendMessageW(upDown, UDM_SETRANGE32, 0, maximum);
    SendMessageW(upDown, UDM_SETBASE, 10, 0);
    SendMessageW(upDown, UDM_SETPOS32, 0, 0);
    ShowTenths(edit, 0);
}

void CDocPaperSizeManagePage::InitSizeSpins() {
    InitSpin(IDC_FORM_WIDTH_SPIN, IDC_FORM_WIDTH, kWidthMax);
    InitSpin(IDC_FORM_LENGTH_SPIN, IDC_FORM_LENGTH, kLengthMax);
}

void CDocPaperSizeManagePage::InitMarginSpins() {
    InitSpin(IDC_FORM_LEFT_SPIN, IDC_FORM_LEFT, kMarginMax);
    InitSpin(IDC_FORM_RIGHT_SPIN, IDC_FORM_RIGHT, kMarginMax);
    InitSpin(IDC_FORM_TOP_SPIN, IDC_FORM_TOP, kMarginMax);
    InitSpin(IDC_FORM_BOTTOM_SPIN, IDC_FORM_BOTTOM, kMarginMax);
}

// A form made elsewhere may be larger than the fields take: each shows the nearest length it can hold,
// which is what a Save would store.
void CDocPaperSizeManagePage::ShowForm(int width, int length, int left, int top, int right, int bottom) {
    ShowTenths(Item(IDC_FORM_WIDTH), std::clamp(width, 0, kWidthMax));
    ShowTenths(Item(IDC_FORM_LENGTH), std::clamp(length, 0, kLengthMax));
    ShowTenths(Item(IDC_FORM_LEFT), std::clamp(left, 0, kMarginMax));
    ShowTenths(Item(IDC_FORM_TOP), std::clamp(top, 0, kMarginMax));
    ShowTenths(Item(IDC_FORM_RIGHT), std::clamp(right, 0, kMarginMax));
    ShowTenths(Item(IDC_FORM_BOTTOM), std::clamp(bottom, 0, kMarginMax));
}

// The up-downs are left where they are: they catch up when an arrow is used or an edit loses the focus.
LRESULT CDocPaperSizeManagePage::OnFormSelected(int, LPNMHDR pnmh, BOOL& bHandled) {
    bHandled = TRUE;
    const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(pnmh);
    // LVN_ITEMCHANGED also arrives for deselection and other state changes; only a row that now
    // has the selected state reads a form.
    if (!change->uChanged || !(change->uNewState & LVIS_SELECTED)) return 0;
    WCHAR name[kItemChars] = {};
    ItemText(Item(IDC_FORM_LIST), change->iItem, name, kItemChars);
    int size[2];
    int margins[4];
    {
        PrinterUse printer(*this);
        // The printer is released at the closing brace, before the edits are written; after a
        // failed read the name and edits keep their previous text.
        if (!GetFormInfo(printer.handle, name, size, margins)) return 0;
    }
    SetWindowTextW(Item(IDC_FORM_NAME), name);
    ShowForm(size[0], size[1], margins[0], margins[1], margins[2], margins[3]);
    return 0;
}

// The spooler is the only judge of a form: it refuses a name in use and sizes it cannot take.
LRESULT CDocPaperSizeManagePage::OnSave(WORD, WORD, HWND, BOOL& bHandled) {
    bHandled = TRUE;
    WCHAR name[kNameChars] = {};
    GetWindowTextW(Item(IDC_FORM_NAME), name, kNameChars);
    // An empty name stores nothing and leaves the sheet unmarked.
    if (name[0] == L'\0') return 0;
    int width = ToTenths(VEdit(Item(IDC_FORM_WIDTH)), Item(IDC_FORM_WIDTH_SPIN));
    int length = ToTenths(VEdit(Item(IDC_FORM_LENGTH)), Item(IDC_FORM_LENGTH_SPIN));
    int left = ToTenths(VEdit(Item(IDC_FORM_LEFT)), Item(IDC_FORM_LEFT_SPIN));
    int right = ToTenths(VEdit(Item(IDC_FORM_RIGHT)), Item(IDC_FORM_RIGHT_SPIN));
    int top = ToTenths(VEdit(Item(IDC_FORM_TOP)), Item(IDC_FORM_TOP_SPIN));
    int bottom = ToTenths(VEdit(Item(IDC_FORM_BOTTOM)), Item(IDC_FORM_BOTTOM_SPIN));
    BOOL added;
    {
        PrinterUse printer(*this);
        added = AddUserForm(printer.handle, name, width, length, left, top, right, bottom);
    }
    if (added) {
        HWND list = Item(IDC_FORM_LIST);
        // The new form is appended as the last row, its index being the current row count.
        InsertItem(list, static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)), name);
    }
    // The sheet is marked changed whether or not the spooler took the form.
    MarkChanged();
    return 0;
}

LRESULT CDocPaperSizeManagePage::OnDelete(WORD, WORD, HWND, BOOL& bHandled) {
    bHandled = TRUE;
    HWND list = Item(IDC_FORM_LIST);
    // Starting at -1 searches from the first row; -1 comes back when nothing is selected.
    int selected = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (selected < 0) return 0;
    WCHAR name[kItemChars] = {};
    ItemText(list, selected, name, kItemChars);
    BOOL deleted;
    {
        PrinterUse printer(*this);
        // The && keeps DeleteFormW from being called with a null handle.
        deleted = printer.handle && DeleteFormW(printer.handle, name);
    }
    if (deleted) SendMessageW(list, LVM_DELETEITEM, static_cast<WPARAM>(selected), 0);
    MarkChanged();
    return 0;
}

void CDocPaperSizeManagePage::MarkChanged() {
    // PSM_CHANGED tells the sheet this page has a change, which enables its Apply button.
    SendMessageW(GetParent(m_hWnd), PSM_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

// The step always goes on: the page never cancels an arrow.
LRESULT CDocPaperSizeManagePage::OnSpin(int editId, int upDownId, LPNMHDR pnmh) {
    const NMUPDOWN* step = reinterpret_cast<const NMUPDOWN*>(pnmh);
    // iDelta is the arrow's step in the up-down's units, tenths here.
    SyncSpinFloat(VEdit(Item(editId)), Item(upDownId), kTenthsPerMillimetre, step->iDelta);
    return 0;
}

LRESULT CDocPaperSizeManagePage::OnEditKillFocus(int editId, int upDownId) {
    // A step of 0 only brings the up-down in line with what was typed.
    SyncSpinFloat(VEdit(Item(editId)), Item(upDownId), kTenthsPerMillimetre, 0);
    return 0;
}
