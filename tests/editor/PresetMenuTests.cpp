/*
 * Checks the preset menu, the preset button and its two arrows against a processor whose user
 * presets live in a temporary folder. The menu is not read from the screen: buildPresetMenu
 * returns a PopupMenu, describe flattens it into plain structs, and the tests compare names, ids
 * and ticks with lists made from the factory presets. Choices are made by calling the handlers
 * directly, then the current index, the button text, the tap drawer and the undo history are
 * examined. The last test opens the real menu and closes the editor underneath it.
 */
#include "editor/MorvaneEditor.h"
#include "editor/support/EditorTest.h"
#include "editor/support/OnScreen.h"
#include "presets/FactoryPresets.h"
#include "processor/MorvaneProcessor.h"
#include "support/MessagePump.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace
{
// Stands in for the empty text of a separator, so that a plain comparison of row texts also checks
// where separators are.
constexpr const char* separatorRow = "---";

// Copies the details the tests compare, so they stay usable after the PopupMenu they came from is
// gone.
struct MenuRow
{
    juce::String text; // separatorRow for a separator
    int id = 0;
    bool enabled = false;
    bool ticked = false;
};

struct SubMenu
{
    juce::String name;
    std::vector<MenuRow> rows;
};

// The main menu as its sub-menus; an item straight in the main menu shows as a sub-menu of that
// name without rows, which no expectation matches.
std::vector<SubMenu> describe (const juce::PopupMenu& menu)
{
    std::vector<SubMenu> subMenus;
    for (juce::PopupMenu::MenuItemIterator top (menu); top.next();)
    {
        const auto& item = top.getItem();
        SubMenu described { item.text, {} };
        // The pointer is null for an item without a sub-menu, which then keeps an empty list of
        // rows.
        if (item.subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator inner (*item.subMenu); inner.next();)
            {
                const auto& row = inner.getItem();
                described.rows.push_back (
                    { row.isSeparator ? juce::String (separatorRow) : row.text, row.itemID, row.isEnabled, row.isTicked });
            }
        subMenus.push_back (std::move (described));
    }
    return subMenus;
}

std::vector<juce::String> names (const std::vector<SubMenu>& menu)
{
    std::vector<juce::String> result;
    for (const auto& subMenu : menu)
        result.push_back (subMenu.name);
    return result;
}

std::vector<juce::String> rowTexts (const SubMenu& subMenu)
{
    std::vector<juce::String> result;
    for (const auto& row : subMenu.rows)
        result.push_back (row.text);
    return result;
}

const SubMenu* find (const std::vector<SubMenu>& menu, const juce::String& name)
{
    for (const auto& subMenu : menu)
        if (subMenu.name == name)
            return &subMenu;
    return nullptr;
}

// Keeps the order of the factory list, the order in which the menu is expected to show the names.
std::vector<juce::String> factoryNamesIn (const juce::String& category)
{
    std::vector<juce::String> result;
    for (const auto& preset : factoryPresets)
        if (preset.category == category)
            result.push_back (preset.name);
    return result;
}

std::vector<juce::String> factoryCategories()
{
    // Leaves out the last entry of presetCategories. Each case names what follows the factory
    // categories itself, "User" included, because its place changes with the saved presets.
    return std::vector<juce::String> (presetCategories.begin(), presetCategories.end() - 1);
}

// A processor keeping its presets in a folder of its own, with the editor open on it.
class PresetMenuTest : public EditorTest
{
protected:
    void save (const juce::String& name, const juce::String& category)
    {
        // Category "Drums" ends up as "User / Drums" in the menu. A failure here leaves the helper
        // alone and the calling test carries on.
        ASSERT_TRUE (processor->saveUserPreset (name, category)) << name;
    }

    int historySize() const { return processor->configHistory.size(); }

    juce::String currentEntryName() const
    {
        const auto& history = processor->configHistory;
        // A negative index means the history has no current entry; the name is then empty.
        return history.getIndex() < 0 ? juce::String()
                                      : history.getSnapshot (history.getIndex())
                                            .getProperty (ConfigSnapshotProperties::transactionName)
                                            .toString();
    }

    // Declared first because the processor's initialiser uses the folder; members are destroyed in
    // reverse, so the folder also outlasts the processor and the editor.
    TemporaryFolder profile;
    std::unique_ptr<MorvaneProcessor> processor = std::make_unique<MorvaneProcessor> (false, profile.get());
    std::unique_ptr<MorvaneEditor> editor = std::make_unique<MorvaneEditor> (*processor);
};
} // namespace

TEST_F (PresetMenuTest, ListsEveryCategoryInOrderWithFactoryPresetsBeforeUserPresets)
{
    struct Case
    {
        const char* description;
        std::vector<std::pair<const char*, const char*>> saves; // name, category asked for
        // User presets put straight into the list under a factory category (saving into one
        // makes a sub-folder of the user folder, so only a list can hold one).
        std::vector<std::pair<const char*, const char*>> listed;
        std::vector<juce::String> extraCategories;              // listed after the eight factory ones
        // The user presets each listed category shows after its factory presets.
        std::vector<std::pair<juce::String, std::vector<juce::String>>> userRows;
    };

    // The last two cases show "User" moving: with a preset of its own it comes before "User /
    // Drums", but as an empty placeholder it comes after it.
    const Case cases[] {
        { "factory presets only", {}, {}, { "User" }, {} },
        { "user presets in User, a factory category and a sub-folder",
          { { "Mine", "User" }, { "Kick Echo", "Drums" } },
          { { "Slapback Two", "Classic Delays" } },
          { "User", "User / Drums" },
          { { "User", { "Mine" } }, { "Classic Delays", { "Slapback Two" } }, { "User / Drums", { "Kick Echo" } } } },
        { "only a sub-folder: the placeholder still comes last",
          { { "Kick Echo", "Drums" } },
          {},
          { "User / Drums", "User" },
          { { "User / Drums", { "Kick Echo" } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Deleting the folder and scanning again takes the list back to the factory presets, so no
        // case sees what an earlier one saved or added.
        profile.get().deleteRecursively (false);
        processor->scanPresets();
        for (const auto& [name, category] : c.saves)
            save (name, category);
        // These go into the list in memory alone, after the scan and the saves, with no file
        // behind them.
        for (const auto& [name, category] : c.listed)
        {
            Preset preset;
            preset.name = name;
            preset.category = category;
            processor->presets.add (preset);
        }

        const auto menu = describe (editor->buildPresetMenu());
        auto expectedNames = factoryCategories();
        expectedNames.insert (expectedNames.end(), c.extraCategories.begin(), c.extraCategories.end());
        // Fatal, since comparing rows makes little sense when the sub-menus themselves are not the
        // expected ones.
        ASSERT_EQ (names (menu), expectedNames);

        for (const auto& subMenu : menu)
        {
            SCOPED_TRACE (subMenu.name);
            auto expectedRows = factoryNamesIn (subMenu.name);
            for (const auto& [category, userNames] : c.userRows)
                if (category == subMenu.name)
                {
                    // A separator is expected only between two groups. "Classic Delays" gives its
                    // factory names, the separator and then "Slapback Two", while "User" has no
                    // factory presets and gives just "Mine".
                    if (! expectedRows.empty())
                        expectedRows.push_back (separatorRow);
                    expectedRows.insert (expectedRows.end(), userNames.begin(), userNames.end());
                }

            // A "User" category with nothing in it still appears, holding one disabled row whose
            // id of -1 cannot be taken for a preset.
            if (subMenu.name == "User" && expectedRows.empty())
            {
                ASSERT_EQ (subMenu.rows.size(), 1u);
                EXPECT_EQ (subMenu.rows[0].text, "(empty)");
                EXPECT_EQ (subMenu.rows[0].id, -1);
                EXPECT_FALSE (subMenu.rows[0].enabled);
                EXPECT_FALSE (subMenu.rows[0].ticked);
                continue;
            }

            EXPECT_EQ (rowTexts (subMenu), expectedRows);
            const auto allPresetNames = processor->getPresetNames();
            for (const auto& row : subMenu.rows)
                if (row.text != separatorRow)
                {
                    EXPECT_TRUE (row.enabled) << row.text;
                    // JUCE reports 0 when a menu is dismissed, so ids start at 1: preset 0 has id
                    // 1 and preset 12 has id 13.
                    EXPECT_EQ (allPresetNames[row.id - 1], row.text) << "an item's id is its preset index + 1";
                }
        }
    }
}

TEST_F (PresetMenuTest, TicksOnlyTheCurrentPreset)
{
    save ("Mine", "User");
    // The preset just saved is the last in the list, which adds an index beyond the factory
    // presets to the loop below.
    const auto userIndex = processor->presets.size() - 1;

    // Covers the first, a middle and the last factory preset, the user preset, and two indices
    // outside the list: -1 and the size itself. For those two nothing may be ticked.
    for (const auto current : { 0, 37, numFactoryPresets - 1, userIndex, -1, processor->presets.size() })
    {
        SCOPED_TRACE (current);
        processor->currentPresetIndex = current;
        std::vector<int> ticked;
        for (const auto& subMenu : describe (editor->buildPresetMenu()))
            for (const auto& row : subMenu.rows)
                if (row.ticked)
                    ticked.push_back (row.id - 1);

        const auto inList = juce::isPositiveAndBelow (current, processor->presets.size());
        EXPECT_EQ (ticked, inList ? std::vector<int> { current } : std::vector<int> {});
    }
}

// Each way of choosing a preset clears the drawer's offsets, loads, names the button and leaves
// exactly one "Load Preset" entry; a dismissed menu does none of it.
TEST_F (PresetMenuTest, EveryLoadClearsTheOffsetsNamesTheButtonAndLeavesOneEntry)
{
    const auto& order = processor->presetDisplayOrder;
    // The cases start from position 1 and reach positions 0 and 2, so the list must be long enough
    // for the arrows not to wrap.
    ASSERT_GT (order.size(), 3);

    struct Case
    {
        const char* way;
        std::function<void (MorvaneEditor&)> choose;
        // The marker is -2 because -1 already means that no preset is current.
        int expectedIndex; // -2: unchanged
    };
    const Case cases[] {
        { "menu item", [] (MorvaneEditor& e) { e.presetMenuItemChosen (12 + 1); }, 12 },
        { "> button", [] (MorvaneEditor& e) { e.nextPresetButton.onClick(); }, order[2] },
        { "< button", [] (MorvaneEditor& e) { e.previousPresetButton.onClick(); }, order[0] },
        { "menu dismissed", [] (MorvaneEditor& e) { e.presetMenuItemChosen (0); }, -2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.way);
        processor->loadPreset (order[1]);
        editor->updatePresetButtonText();
        // Set after the starting preset is loaded, so they are still there when the choice is
        // made. Using offsets 0 and 4 shows that clearing goes beyond the first one.
        editor->globalTapDrawer.setOffset (0, 30.0f);
        editor->globalTapDrawer.setOffset (4, 0.5f);
        // Counted after the setup, which leaves out whatever entries the starting load made.
        const auto entries = historySize();
        const int before = processor->currentPresetIndex;

        c.choose (*editor);

        if (c.expectedIndex == -2)
        {
            EXPECT_EQ (processor->currentPresetIndex, before);
            EXPECT_EQ (historySize(), entries);
            // A dismissed menu must not touch the drawer either, so the 30 set above is still
            // there.
            EXPECT_EQ (editor->globalTapDrawer.getOffset (0), 30.0f);
            continue;
        }

        EXPECT_EQ (processor->currentPresetIndex, c.expectedIndex);
        EXPECT_EQ (editor->presetButton.getButtonText(), processor->getPresetNames()[c.expectedIndex]);
        // Exactly one more: clearing the offsets belongs to the load and must not leave an undo
        // step of its own.
        EXPECT_EQ (historySize(), entries + 1);
        EXPECT_EQ (currentEntryName(), "Load Preset");
        for (int offset = 0; offset < GlobalTapDrawerComponent::numOffsets; ++offset)
            EXPECT_EQ (editor->globalTapDrawer.getOffset (offset), 0.0f) << offset;
    }
}

TEST_F (PresetMenuTest, ArrowsWrapAtBothEnds)
{
    const auto order = processor->presetDisplayOrder;
    const auto last = order.size() - 1;

    struct Case
    {
        const char* description;
        int current; // a preset index
        bool next;
        int expected;
    };
    // With no current preset the arrows count from position 0, so ">" goes to position 1 and "<"
    // wraps round to the last one.
    const Case cases[] {
        { "> on the last", order[last], true, order[0] },
        { "< on the first", order[0], false, order[last] },
        { "> in the middle", order[5], true, order[6] },
        { "< in the middle", order[5], false, order[4] },
        { "> with none current starts from the first", -1, true, order[1] },
        { "< with none current starts from the first", -1, false, order[last] },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Sets the index without loading anything, because the arrows work out their target from
        // it.
        processor->currentPresetIndex = c.current;
        (c.next ? editor->nextPresetButton : editor->previousPresetButton).onClick();
        EXPECT_EQ (processor->currentPresetIndex, c.expected);
        EXPECT_EQ (editor->presetButton.getButtonText(), processor->getPresetNames()[c.expected]);
    }

    processor->currentPresetIndex = -1;
    editor->updatePresetButtonText();
    // With no current preset the button shows a prompt in place of a name.
    EXPECT_EQ (editor->presetButton.getButtonText(), "Preset...");
}

// A host may close the window while the preset menu is open: the menu goes with the editor, and a
// result delivered after that reaches nothing.
TEST_F (PresetMenuTest, AMenuOpenWhenTheEditorClosesDeliversNothing)
{
    // Counts the modal components of the whole application; an open popup menu is one of them, so
    // the count tells when it has gone.
    const auto numModal = [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); };

    auto window = std::make_unique<OnScreen> (*editor);
    ASSERT_TRUE (window->ready());
    editor->presetButton.onClick();
    // The menu opens without blocking, so the message loop has to run before it can be counted.
    MessagePump::runFor (100);
    ASSERT_EQ (numModal(), 1) << "the menu is open";

    // Taken while the editor exists and called after it is gone, the way a late menu result would
    // arrive. The handler must therefore be able to notice that its editor no longer exists.
    const auto deliver = editor->presetMenuResultHandler();
    const int current = processor->currentPresetIndex;
    const auto entries = historySize();

    // The window goes first because it was built on the editor.
    window.reset();
    editor.reset();
    EXPECT_TRUE (MessagePump::runUntil ([&] { return numModal() == 0; }, 1000)) << "the menu closed with the editor";

    // Id 13 would load preset 12 if the editor were still there. The history size is compared too,
    // as a load adds an entry even when the index ends up the same.
    deliver (12 + 1);
    MessagePump::runFor (50);
    EXPECT_EQ (processor->currentPresetIndex, current);
    EXPECT_EQ (historySize(), entries);
}
