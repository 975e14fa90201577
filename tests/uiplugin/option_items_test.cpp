// The "Other Option" group of the document option tree, built and applied as the core does.
#include <common_ui_host.h>
#include <control.h>

#include <cstring>
#include <vector>

#include "SheetTest.h"

namespace uiplugin_test {
namespace {

using winsim::control::CommonUIHost;

// Byte offsets into the printer's stored record that PutU16 and the direct byte writes use. Image
// Scale and Black Threshold are 16-bit fields, and Scrimp and Image Offset are single bytes. Each
// matching option item's Sel is expected to read back what SetUp writes at its offset.
constexpr size_t kImageScale = 96;
constexpr size_t kScrimp = 98;
constexpr size_t kThreshold = 100;
constexpr size_t kImageOffset = 127;

// Each test starts from a printer record whose four item fields differ from the defaults. The host
// is built on a DEVMODE that the core made after that record was stored, so item selections show
// what the merge read rather than defaults.
class OptionItemsTest : public SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        if (HasFatalFailure()) return;
        stored = Model46Defaults();
        PutU16(stored, kImageScale, 80);
        // The threshold is written as the 16-bit two's complement of -20, and the items test
        // expects Sel to be -20, so the field is read back as signed.
        PutU16(stored, kThreshold, static_cast<uint16_t>(-20));
        stored[kScrimp] = 0;
        stored[kImageOffset] = 1;
        StoreValue(kPrinter, stored);
        // The DEVMODE is made only after StoreValue, so its merge sees the non-default record
        // written just above.
        ASSERT_EQ(host->NewDevMode(plugin, printer, 760, 1300, &devMode), S_OK);
        ui = std::make_unique<CommonUIHost>(plugin, host->Module(), printer, L"Brisora-40", devMode.get());
    }
    // The host is reset before the base TearDown, so it is gone before anything the base fixture
    // tears down.
    void TearDown() override {
        ui.reset();
        SheetTest::TearDown();
    }

    void OpenDocumentSheet() {
        ASSERT_EQ(NewSheet(SheetKind::Document, devMode.get()).Open(), S_OK);
    }
    // The core makes the job's DEVMODE anew, merging the printer's record into it.
    void Remerge() {
        // The old host is dropped first because it was built on the devMode buffer that the next
        // line replaces.
        ui.reset();
        ASSERT_EQ(host->NewDevMode(plugin, printer, 760, 1300, &devMode), S_OK);
        ui = std::make_unique<CommonUIHost>(plugin, host->Module(), printer, L"Brisora-40", devMode.get());
    }
    // Copies the 128 bytes at offsets 12 to 140 of the private part; tests compare this whole
    // range with the stored record byte for byte.
    Bytes Body() const { return Bytes(devMode->Oem() + 12, devMode->Oem() + 140); }
    // A null pName becomes the text "(null)", so a missing name fails the comparison with a
    // readable value instead of building a wstring from null.
    static std::wstring Name(const OPTITEM& item) { return item.pName ? item.pName : L"(null)"; }

    Bytes stored;
    std::unique_ptr<DevModeBuffer> devMode;
    std::unique_ptr<CommonUIHost> ui;
};

// The count query alone leaves the callback null; only Describe installs it, as the next test
// checks. The user-data pointer is already set at this stage.
TEST_F(OptionItemsTest, CountQueryAnswersFiveAndInstallsNoCallback) {
    EXPECT_EQ(ui->Query(OEMCUIP_DOCPROP), S_OK);
    EXPECT_EQ(ui->Param().cOEMOptItems, 5u);
    EXPECT_EQ(ui->Param().OEMCUIPCallback, nullptr);
    EXPECT_NE(ui->Param().pOEMUserData, nullptr);
}

TEST_F(OptionItemsTest, ItemsStartFromThePrivatePartAndScrimpIsHidden) {
    ASSERT_EQ(ui->Describe(OEMCUIP_DOCPROP), S_OK);
    ASSERT_EQ(ui->ItemCount(), 5u);
    EXPECT_TRUE(ui->GuardIntact());
    EXPECT_NE(ui->Param().OEMCUIPCallback, nullptr);
    const OPTITEM* items = ui->Items();
    struct Want {
        const wchar_t* name;
        BYTE level;
        DWORD flags;
        BYTE pubId;
        LONG sel;
    };
    // The group header sits at level 1 with no flags. Each child sits at level 2 with
    // OPTIF_CALLBACK, and Scrimp is also hidden. Each expected Sel is the value SetUp wrote, so
    // the items start from the private part and not from defaults.
    const Want want[] = {{L"Other Option", 1, 0, 101, 0},
                         {L"Image Scale", 2, OPTIF_CALLBACK, 107, 80},
                         {L"Scrimp On Paper", 2, OPTIF_HIDE | OPTIF_CALLBACK, 108, 0},
                         {L"Black Threshold Value", 2, OPTIF_CALLBACK, 109, -20},
                         {L"Driver Image Offset", 2, OPTIF_CALLBACK, 112, 1}};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].cbSize, sizeof(OPTITEM));
        EXPECT_EQ(Name(items[i]), want[i].name);
        EXPECT_EQ(items[i].Level, want[i].level);
        EXPECT_EQ(items[i].Flags, want[i].flags);
        EXPECT_EQ(items[i].DMPubID, want[i].pubId);
        EXPECT_EQ(items[i].Sel, want[i].sel);
        EXPECT_EQ(items[i].HelpIndex, 0u);
    }
    EXPECT_EQ(items[0].pOptType, nullptr);
    const OPTTYPE* scale = items[1].pOptType;
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->Type, TVOT_UDARROW);
    // For the up-down arrow, the first parameter holds the "%" unit text and the second holds the
    // range, 10 to 100 here.
    ASSERT_EQ(scale->Count, 2);
    EXPECT_STREQ(scale->pOptParam[0].pData, L"%");
    EXPECT_EQ(scale->pOptParam[1].IconID, 10u);
    EXPECT_EQ(scale->pOptParam[1].lParam, 100);
    const OPTTYPE* threshold = items[3].pOptType;
    ASSERT_NE(threshold, nullptr);
    // IconID is unsigned, so the threshold's lower bound is cast to LONG to compare it as -127;
    // the range is -127 to 127.
    EXPECT_EQ(static_cast<LONG>(threshold->pOptParam[1].IconID), -127);
    EXPECT_EQ(threshold->pOptParam[1].lParam, 127);
    // Scrimp and Image Offset point at one shared two-state type, No then a value of 1, so any
    // change to that type affects both items.
    EXPECT_EQ(items[2].pOptType, items[4].pOptType);
    EXPECT_EQ(items[4].pOptType->Type, TVOT_2STATES);
    EXPECT_EQ(items[4].pOptType->pOptParam[0].pData, MAKEINTRESOURCEW(IDS_CPSUI_NO));
    EXPECT_EQ(items[4].pOptType->pOptParam[1].lParam, 1);
}

TEST_F(OptionItemsTest, NamesComeInTheUILanguage) {
    SetThreadUILanguage(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
    // hr is kept and the language restored before the ASSERT, so a failure does not leave later
    // tests running in Chinese.
    HRESULT hr = ui->Describe(OEMCUIP_DOCPROP);
    SetThreadUILanguage(0);  // back to the machine's language, for the tests after this one
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(Name(ui->Items()[0]), L"其他选项");
}

TEST_F(OptionItemsTest, ApplyStoresTheValuesInThePrinterDataAndThePrivatePart) {
    OpenDocumentSheet();
    ASSERT_EQ(ui->Describe(OEMCUIP_DOCPROP), S_OK);
    EXPECT_EQ(ui->Select(1, 55), 0);
    // 127 is the top of the threshold range, so the edge value is stored unchanged.
    EXPECT_EQ(ui->Select(3, 127), 0);
    EXPECT_EQ(ui->Apply(), 0);

    // Only the two selected fields change; every other byte of the record and of the private part
    // must equal what SetUp stored.
    Bytes expected = stored;
    PutU16(expected, kImageScale, 55);
    PutU16(expected, kThreshold, 127);
    Bytes value;
    ASSERT_TRUE(StoredValue(kPrinter, &value));
    EXPECT_EQ(value, expected);
    EXPECT_EQ(Body(), expected);
}

TEST_F(OptionItemsTest, ReasonsOtherThanApplyChangeNothing) {
    OpenDocumentSheet();
    ASSERT_EQ(ui->Describe(OEMCUIP_DOCPROP), S_OK);
    ui->Items()[1].Sel = 55;
    Bytes before = Body();
    CallCounter writes("SetPrinterDataW");
    // Only an apply stores anything. Selection-change and undo reasons leave both the record and
    // the DEVMODE alone, even though Sel was changed by hand above.
    EXPECT_EQ(ui->Callback(CPSUICB_REASON_SEL_CHANGED, 1), 0);
    EXPECT_EQ(ui->Callback(CPSUICB_REASON_UNDO_CHANGES, 1), 0);
    EXPECT_EQ(writes.Calls(), 0);
    EXPECT_EQ(Body(), before);
}

TEST_F(OptionItemsTest, ApplyWithoutAnOpenDocumentSheetStoresNothing) {
    ASSERT_EQ(ui->Describe(OEMCUIP_DOCPROP), S_OK);
    ui->Items()[1].Sel = 55;
    Bytes before = Body();
    CallCounter writes("SetPrinterDataW");
    // With no document sheet open, the apply still answers 0 but makes no SetPrinterDataW call at
    // all.
    EXPECT_EQ(ui->Apply(), 0);
    EXPECT_EQ(writes.Calls(), 0);
    EXPECT_EQ(Body(), before);
}

TEST_F(OptionItemsTest, AFailedStoreLeavesThePrivatePartAlone) {
    OpenDocumentSheet();
    ASSERT_EQ(ui->Describe(OEMCUIP_DOCPROP), S_OK);
    ui->Items()[1].Sel = 55;
    Bytes before = Body();
    // The store is made to fail with access denied; the private part then keeps its earlier bytes,
    // so it never holds a value the record lacks.
    winsim::control::InjectFault("SetPrinterDataW", ERROR_ACCESS_DENIED, 1);
    EXPECT_EQ(ui->Apply(), 0);
    EXPECT_EQ(Body(), before);
    Bytes value;
    ASSERT_TRUE(StoredValue(kPrinter, &value));
    EXPECT_EQ(value, stored);
}

// Items built on a DEVMODE whose MERGE could not read the record show defaults: only the item the user
// changed goes over the printer's record. A record that cannot be read at the apply takes nothing, and the
// DEVMODE stays as it was; the next apply stores the change.
TEST_F(OptionItemsTest, OnlyWhatTheUserChangedGoesOverTheRecordAsItStands) {
    for (DWORD error : {ERROR_NOT_ENOUGH_MEMORY, RPC_S_SERVER_UNAVAILABLE, ERROR_ACCESS_DENIED}) {
        SCOPED_TRACE(error);
        StoreValue(kPrinter, stored);
        // This fault hits the merge inside Remerge, so the items are built on defaults; Sel 100
        // below is the default scale.
        winsim::control::InjectFault("GetPrinterDataW", error, 1);
        Remerge();
        OpenDocumentSheet();
        ASSERT_EQ(ui->Describe(OEMCUIP_DOCPROP), S_OK);
        EXPECT_EQ(ui->Items()[1].Sel, 100) << "the default image scale";
        ui->Select(1, 55);
        // The second fault hits the apply's own read of the record. With nothing read, nothing is
        // stored and the DEVMODE keeps its bytes.
        winsim::control::InjectFault("GetPrinterDataW", error, 1);
        Bytes before = Body();
        EXPECT_EQ(ui->Apply(), 0);
        Bytes value;
        ASSERT_TRUE(StoredValue(kPrinter, &value));
        EXPECT_EQ(value, stored);
        EXPECT_EQ(Body(), before);

        // Another program stores meanwhile: what it stored stays.
        Bytes other = stored;
        PutU32(other, 36, 3);  // speed
        StoreValue(kPrinter, other);
        // This apply reads the record as the other program left it and lays only the user's scale
        // change over it; the stored speed of 3 survives.
        EXPECT_EQ(ui->Apply(), 0);
        PutU16(other, kImageScale, 55);
        ASSERT_TRUE(StoredValue(kPrinter, &value));
        EXPECT_EQ(value, other);
        EXPECT_EQ(Body(), other);
        // Closing the sheet here lets the next error case open a fresh one.
        sheet.reset();
    }
}

// The page's changes are the page's to store: the items, applied first, leave them out.
TEST_F(OptionItemsTest, TheItemsStoreNothingThePageChanged) {
    constexpr int kSpeedCombo = 1028;
    constexpr size_t kSpeed = 36;
    OpenDocumentSheet();
    ASSERT_EQ(ui->Describe(OEMCUIP_DOCPROP), S_OK);
    // The speed combo is changed on the page, yet the items' apply leaves the record's speed at 5.
    // Only the page's OK then stores the page's speed, 3, keeping the item's 55.
    ASSERT_TRUE(sheet->Sheet().Select(kSpeedCombo, 2));
    ui->Select(1, 55);
    EXPECT_EQ(ui->Apply(), 0);
    Bytes value;
    ASSERT_TRUE(StoredValue(kPrinter, &value));
    EXPECT_EQ(GetU32(value.data(), kSpeed), 5u);
    sheet->Sheet().PressOK();
    ASSERT_TRUE(StoredValue(kPrinter, &value));
    Bytes expected = stored;
    PutU16(expected, kImageScale, 55);
    PutU32(expected, kSpeed, 3);
    EXPECT_EQ(value, expected);
}

TEST_F(OptionItemsTest, PrinterPropertiesGetNoItems) {
    // In printer-properties mode, a three-slot array keeps every guard byte, so no item is
    // written; the count reads 3 and a callback is still installed.
    ASSERT_EQ(ui->Fill(OEMCUIP_PRNPROP, 3), S_OK);
    EXPECT_EQ(ui->Param().cOEMOptItems, 3u);
    const auto* bytes = reinterpret_cast<const BYTE*>(ui->Items());
    for (size_t i = 0; i < 3 * sizeof(OPTITEM); ++i) ASSERT_EQ(bytes[i], CommonUIHost::kGuardByte) << i;
    ASSERT_NE(ui->Param().OEMCUIPCallback, nullptr);
}

TEST_F(OptionItemsTest, PrinterPropertiesCallbackStoresNothingEvenWithFiveValidItems) {
    // Everything the document tree's callback would store from: an open sheet and its five items, changed.
    OpenDocumentSheet();
    ASSERT_EQ(ui->Describe(OEMCUIP_DOCPROP), S_OK);
    ASSERT_EQ(ui->ItemCount(), 5u);
    ui->Items()[1].Sel = 55;
    const std::vector<OPTITEM> items(ui->Items(), ui->Items() + 5);

    // The same parameter block, with five described and changed items, is passed again in
    // printer-properties mode. The items and count stay as they were, and the callback installed
    // now stores nothing on apply.
    ASSERT_EQ(plugin->CommonUIProp(OEMCUIP_PRNPROP, &ui->Param()), S_OK);
    EXPECT_EQ(ui->Param().cOEMOptItems, 5u);
    EXPECT_EQ(std::memcmp(items.data(), ui->Items(), 5 * sizeof(OPTITEM)), 0) << "the items are not described again";
    ASSERT_NE(ui->Param().OEMCUIPCallback, nullptr);
    Bytes before = Body();
    CallCounter writes("SetPrinterDataW");
    EXPECT_EQ(ui->Apply(), 0);
    EXPECT_EQ(writes.Calls(), 0);
    EXPECT_EQ(Body(), before);
    Bytes value;
    ASSERT_TRUE(StoredValue(kPrinter, &value));
    EXPECT_EQ(value, stored);
}

TEST_F(OptionItemsTest, AnyOtherModeFailsWithInvalidParameter) {
    // A sentinel last error proves that the call itself set ERROR_INVALID_PARAMETER for mode 3, a
    // mode neither sheet tree uses.
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(ui->Query(3), E_FAIL);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(ui->Param().cOEMOptItems, 0u);
}

TEST_F(OptionItemsTest, AnArrayShorterThanTheGroupIsLeftUntouched) {
    SetLastError(0xDEADBEEF);
    // Four slots are one short of the group, so the call fails with an insufficient-buffer error.
    // The guard bytes stay, and no callback is installed.
    EXPECT_EQ(ui->Fill(OEMCUIP_DOCPROP, 4), E_FAIL);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    const auto* bytes = reinterpret_cast<const BYTE*>(ui->Items());
    for (size_t i = 0; i < 4 * sizeof(OPTITEM); ++i) ASSERT_EQ(bytes[i], CommonUIHost::kGuardByte) << i;
    EXPECT_TRUE(ui->GuardIntact());
    EXPECT_EQ(ui->Param().OEMCUIPCallback, nullptr);
}

TEST_F(OptionItemsTest, ALargerArrayIsClearedBeyondTheGroup) {
    // Six slots: the one past the group is cleared to an empty OPTITEM that still carries its
    // cbSize.
    ASSERT_EQ(ui->Fill(OEMCUIP_DOCPROP, 6), S_OK);
    EXPECT_EQ(ui->Items()[5].cbSize, sizeof(OPTITEM));
    EXPECT_EQ(ui->Items()[5].pName, nullptr);
    EXPECT_TRUE(ui->GuardIntact());
}

}  // namespace
}  // namespace uiplugin_test
