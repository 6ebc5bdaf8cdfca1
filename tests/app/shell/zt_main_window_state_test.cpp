// The window's layout between runs, its screen modes and Tab's panel hiding.
#include "main_window_fixture.h"

#include "panels/tool_palette.h"
#include "panels/tool_palette_button.h"
#include "shell/panel_framework/gm_sub_window.h"
#include "shell/window_placement.h"
#include "support/test_environment.h"
#include "workspace/image_view.h"

#include <QAction>
#include <QGuiApplication>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

class ZtMainWindowStateTest : public MainWindowFixture {
protected:
    // Every test starts with no stored layout, so the first makeWindow sees a first start; without
    // this, a layout saved by an earlier test through saveWindowState would shape the window made
    // here.
    void SetUp() override { forgetStoredLayout(); }

    // The available geometry of the primary screen leaves out the task bars and docks the system
    // reserves; it is both the first-start reference and the area mode 1 fills.
    static QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // A shown window in standard mode at `geometry`, not maximized. (The
    // window's own minimum is wider than the test screen.)
    ZtMainWindow* shownAt(const QRect& geometry) {
        makeWindow();
        // The minimum must be lowered before setGeometry, or the window's own wider minimum would
        // clamp the requested rectangle and the geometry checks would fail.
        window_->setMinimumSize(200, 150);
        // showNormal undoes the maximizing a first start applies, so the geometry set below is the
        // standard window's and not the maximized one's.
        window_->showNormal();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_));
        window_->setGeometry(geometry);
        // Lets the window take the new geometry before the caller reads it back.
        QCoreApplication::processEvents();
        return window_;
    }

    // The panels that stack in the column (the others float by default).
    QList<GmSubWindow*> stackedPanels() const {
        QList<GmSubWindow*> stacked;
        for (GmSubWindow* panel : window_->panels())
            if (!panel->floatsByDefault()) stacked << panel;
        return stacked;
    }

    // Hidden or shown as the window's hiding says, for each of its parts.
    void expectShown(bool optionsBar, bool palette, bool panels) {
        // Each part is checked separately, so a failure names which of the three the hiding got
        // wrong.
        EXPECT_EQ(window_->optionsToolBar()->isVisible(), optionsBar);
        EXPECT_EQ(window_->toolPalette()->isVisible(), palette);
        for (GmSubWindow* panel : stackedPanels())
            EXPECT_EQ(panel->isVisible(), panels) << panel->objectName().toStdString();
    }
};

TEST_F(ZtMainWindowStateTest, TheFirstStartIsMaximizedWithTheStackingPanelsDockedAndShown) {
    makeWindow();
    EXPECT_TRUE(window_->windowState() & Qt::WindowMaximized);
    // The geometry the window returns to when unmaximized is the one worked out from the screen
    // area, not whatever size the window was built with.
    EXPECT_EQ(window_->normalGeometry(), firstStartGeometry(screenArea()));
    EXPECT_EQ(window_->screenMode(), 0);
    EXPECT_TRUE(window_->commands().screenModes[0]->isChecked());
    ToolPalette* palette = window_->toolPalette();
    EXPECT_FALSE(palette->isFloating());
    EXPECT_EQ(window_->dockWidgetArea(palette), Qt::LeftDockWidgetArea);
    // The palette may dock only on the left, not merely starts there.
    EXPECT_EQ(palette->allowedAreas(), Qt::LeftDockWidgetArea);
    ASSERT_FALSE(stackedPanels().isEmpty());
    for (GmSubWindow* panel : window_->panels()) {
        SCOPED_TRACE(panel->objectName().toStdString());
        // Stacking panels are wanted visible and docked; those that float by default start
        // unwanted.
        EXPECT_EQ(panel->isWantedVisible(), !panel->floatsByDefault());
        if (!panel->floatsByDefault()) {
            EXPECT_FALSE(panel->isWindow());
        }
    }

    // Visibility is only checked after show, since before it every widget reports hidden whatever
    // it is wanted to be.
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    EXPECT_TRUE(window_->isMaximized());
    for (GmSubWindow* panel : stackedPanels())
        EXPECT_TRUE(panel->isVisible()) << panel->objectName().toStdString();
    // Once the event loop ran, the panels have default places for floating.
    for (GmSubWindow* panel : stackedPanels()) {
        EXPECT_TRUE(panel->defaultSize().isValid());
        EXPECT_GT(panel->defaultPosition().y(), screenArea().top());
    }
}

TEST_F(ZtMainWindowStateTest, FThreeTimesGoesThroughTheScreenModesBackToTheSameWindow) {
    const QRect standard(60, 50, 640, 420);
    shownAt(standard);
    ASSERT_EQ(window_->geometry(), standard);
    QAction* toggle = window_->commands().toggleScreenMode;
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->shortcut(), QKeySequence(QStringLiteral("F")));
    // The toggle belongs to the window itself, so its shortcut does not depend on the menu bar
    // that mode 2 hides.
    EXPECT_TRUE(window_->actions().contains(toggle));

    // Mode 1 is a frameless window covering exactly the screen area, keeping the menu bar, with
    // the palette and every panel floated off as its own window.
    toggle->trigger();
    EXPECT_EQ(window_->screenMode(), 1);
    EXPECT_TRUE(window_->commands().screenModes[1]->isChecked());
    EXPECT_TRUE(window_->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window_->geometry(), screenArea());
    EXPECT_TRUE(window_->menuBar()->isVisible());
    EXPECT_TRUE(window_->toolPalette()->isFloating());
    for (GmSubWindow* panel : window_->panels())
        EXPECT_TRUE(panel->isWindow()) << panel->objectName().toStdString();

    // Mode 2 is real full screen: the frameless hint is dropped and the menu bar hidden.
    toggle->trigger();
    EXPECT_EQ(window_->screenMode(), 2);
    EXPECT_TRUE(window_->isFullScreen());
    EXPECT_FALSE(window_->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(window_->menuBar()->isVisible());
    // "F" works without the menu bar.
    EXPECT_TRUE(toggle->isEnabled());

    // A third press wraps to mode 0, giving back exactly the standard rectangle from before mode
    // 1, unmaximized, with the palette and stacking panels docked again.
    toggle->trigger();
    EXPECT_EQ(window_->screenMode(), 0);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(window_->isFullScreen());
    EXPECT_FALSE(window_->isMaximized());
    EXPECT_EQ(window_->geometry(), standard);
    EXPECT_TRUE(window_->menuBar()->isVisible());
    EXPECT_FALSE(window_->toolPalette()->isFloating());
    for (GmSubWindow* panel : stackedPanels())
        EXPECT_FALSE(panel->isWindow()) << panel->objectName().toStdString();
}

TEST_F(ZtMainWindowStateTest, TheScreenModesAreInTheViewMenuAndThePalette) {
    makeWindow();
    QMenu* menu = window_->menus().screenMode;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("Screen Mode"));
    EXPECT_TRUE(window_->menus().view->actions().contains(menu->menuAction()));
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    EXPECT_EQ(texts, QStringList({"Standard Screen Mode", "Full Screen with Menu Mode",
                                  "Full Screen Mode"}));
    // Only the third action's What's This text is checked for naming its shortcut.
    EXPECT_TRUE(menu->actions().at(2)->whatsThis().contains(QStringLiteral("Screen Mode</b> (F)")));

    // Three buttons at the palette's foot, each with its mode's tool tip and "F".
    QList<ToolPaletteButton*> buttons;
    // Mode buttons are told apart from tool buttons by having no default action and a tool tip
    // naming a mode; their order is taken as mode order.
    for (auto* button : window_->toolPalette()->findChildren<ToolPaletteButton*>())
        if (!button->defaultAction() && button->toolTip().contains(QStringLiteral("Mode")))
            buttons << button;
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons.at(1)->toolTip(), QStringLiteral("Full Screen with Menu Mode (F)"));
    EXPECT_TRUE(buttons.at(0)->isChecked());
    // A click triggers its mode; the mode checks its button.
    window_->commands().screenModes[2]->trigger();
    EXPECT_TRUE(buttons.at(2)->isChecked());
    EXPECT_FALSE(buttons.at(0)->isChecked());
    buttons.at(0)->click();
    EXPECT_EQ(window_->screenMode(), 0);
    EXPECT_TRUE(buttons.at(0)->isChecked());
}

TEST_F(ZtMainWindowStateTest, TabAndShiftTabHideThePanelsTheOptionsBarAndThePalette) {
    makeWindow();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    expectShown(true, true, true);

    // Tab on the view reaches the window (and moves no focus).
    QTest::keyClick(window_->imageView(), Qt::Key_Tab);
    EXPECT_EQ(window_->panelHiding(), 1);
    expectShown(false, false, false);
    // Forced hiding of the palette is what keeps it hidden while hiding is 1.
    EXPECT_TRUE(window_->toolPalette()->isForcedHidden());
    QTest::keyClick(window_->imageView(), Qt::Key_Tab);
    EXPECT_EQ(window_->panelHiding(), 0);
    expectShown(true, true, true);

    struct Step {
        bool shift;
        int hiding;
        bool optionsBar, palette, panels;
    };
    const Step steps[] = {
        {true, 2, true, true, false},    // Shift+Tab: the panels only
        {false, 1, false, false, false}, // Tab from there: everything
        {true, 2, true, true, false},    // Shift+Tab from everything: the panels only
        {true, 0, true, true, true},     // and back
    };
    // tabPressed is called directly here, with the shift flag, so the walk from each state does
    // not depend on focus.
    for (const Step& step : steps) {
        window_->tabPressed(step.shift);
        EXPECT_EQ(window_->panelHiding(), step.hiding);
        expectShown(step.optionsBar, step.palette, step.panels);
        // The palette is forced hidden exactly while everything is hidden, never when only the
        // panels are.
        EXPECT_EQ(window_->toolPalette()->isForcedHidden(), step.hiding == 1);
    }
}

TEST_F(ZtMainWindowStateTest, PanelsHiddenByTabAreStoredAsTheUserWantsThem) {
    makeWindow();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    window_->tabPressed(false);
    expectShown(false, false, false);
    // Saved while Tab has hidden everything, to see what is stored for parts hidden that way.
    window_->saveWindowState();

    const QSettings settings;
    EXPECT_EQ(settings.value(QStringLiteral("PersistVersion")).toInt(), 2);
    for (GmSubWindow* panel : stackedPanels()) {
        // Each stacking panel must have a stored state under its own key; its leading byte is
        // expected as for a panel the user wants shown.
        const QByteArray state = settings.value(panel->settingsKey()).toByteArray();
        ASSERT_FALSE(state.isEmpty());
        EXPECT_EQ(state.at(0), 1) << panel->objectName().toStdString();
    }
    const QByteArray palette =
        settings.value(QStringLiteral("UI/SubWindows/DockWidget: Tools")).toByteArray();
    // The palette's entry is checked the same way, by its size and one byte.
    ASSERT_EQ(palette.size(), 10);
    EXPECT_EQ(palette.at(8), 1);

    // The next window shows them all.
    closeWindow();
    // A new window shows everything again: the Tab hiding itself is not brought back from the
    // stored layout.
    makeWindow();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    EXPECT_EQ(window_->panelHiding(), 0);
    expectShown(true, true, true);
}

TEST_F(ZtMainWindowStateTest, AFloatingPanelComesBackWhereTheUserLeftIt) {
    makeWindow();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    // Each floating panel shown and moved somewhere of its own, away from
    // its default place.
    QMap<QString, QPoint> places;
    // Each floating panel gets its own place, the next moved on by 90 by 70 pixels, so no two
    // panels share one.
    QPoint place(150, 120);
    for (GmSubWindow* panel : window_->panels()) {
        if (!panel->floatsByDefault()) continue;
        panel->toggleViewSlot(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel)) << panel->objectName().toStdString();
        // The chosen place must differ from where the panel opened, or a fall back to the default
        // place would pass unnoticed.
        ASSERT_NE(panel->pos(), place);
        panel->move(place);
        places.insert(panel->objectName(), place);
        place += QPoint(90, 70);
    }
    ASSERT_FALSE(places.isEmpty());
    window_->saveWindowState();
    closeWindow();

    // The next start, once its default places have been worked out: shown
    // again, each is where it was left.
    makeWindow();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    // This pass is where the new window works out its default places, so the restored places are
    // checked after anything that might overwrite them.
    QCoreApplication::processEvents();
    for (GmSubWindow* panel : window_->panels()) {
        if (!panel->floatsByDefault()) continue;
        SCOPED_TRACE(panel->objectName().toStdString());
        panel->toggleViewSlot(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        const QPoint pos = panel->pos();
        // Only floating panels were recorded, and both loops skip the same others, so every lookup
        // finds its panel.
        EXPECT_EQ(pos, places.value(panel->objectName())) << "at " << pos.x() << ", " << pos.y();
    }
}

TEST_F(ZtMainWindowStateTest, AStoredLayoutComesBackWithItsScreenModeAndStandardWindow) {
    const QRect standard(70, 40, 600, 400);
    shownAt(standard);
    window_->setScreenMode(1, false);
    window_->saveWindowState();
    closeWindow();

    makeWindow();
    // The new window has its own minimum again and needs it lowered before the stored geometry can
    // come back unclamped.
    window_->setMinimumSize(200, 150);
    EXPECT_EQ(window_->screenMode(), 1);
    EXPECT_TRUE(window_->commands().screenModes[1]->isChecked());
    EXPECT_TRUE(window_->windowFlags() & Qt::FramelessWindowHint);
    // The standard rectangle is stored apart from the current one, which in mode 1 covers the
    // screen, so leaving mode 1 can return to it.
    EXPECT_EQ(window_->standardGeometry(), standard);
    EXPECT_FALSE(window_->standardMaximized());
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    window_->setScreenMode(0, false);
    EXPECT_EQ(window_->geometry(), standard);
    EXPECT_FALSE(window_->isMaximized());

    // Another layout version is not used: a first start again.
    QSettings().setValue(QStringLiteral("PersistVersion"), 1);
    closeWindow();
    makeWindow();
    EXPECT_EQ(window_->screenMode(), 0);
    EXPECT_TRUE(window_->windowState() & Qt::WindowMaximized);
}

} // namespace
