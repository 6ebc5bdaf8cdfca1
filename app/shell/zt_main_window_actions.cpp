// The main window's commands: the action table, the menus that hold the
// actions, and the commands' own slots.
#include "shell/zt_main_window.h"

#include "engine_bridge/command_support.h"
#include "engine_bridge/vardek_thread.h"
#include "engine_bridge/vk_cmd_generate_mask.h"
#include "engine_bridge/vk_cmd_redo.h"
#include "engine_bridge/vk_cmd_undo.h"
#include "files/file_handler.h"
#include "files/zt_source_image.h"
#include "files/main_window_hooks.h"
#include "model/gm_model.h"
#include "model/gm_region.h"
#include "panels/view_options.h"
#include "shell/about_box.h"
#include "shell/distributor_info.h"
#include "shell/main_window_icons.h"
#include "shell/services/help_locations.h"
#include "shell/services/logger.h"
#include "shell/services/shell_functions.h"
#include "shell/services/whats_this_text.h"
#include "shell/update_and_news_checks.h"
#include "shell/zt_app.h"
#include "shell/zt_app_prefs_dialog.h"
#include "tools/gm_action.h"
#include "workspace/image_view.h"

#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QUrl>

#include <algorithm>

namespace {

// Passes the class name as the context, so these free helpers share their translations with the
// window's own tr() calls.
QString translate(const char* text, const char* disambiguation) {
    return QCoreApplication::translate("ZtMainWindow", text, disambiguation);
}

// The help pages of the image commands.
const char* const kMenusPage = "4-Zeltran_Tools/Menus.htm";
const char* const kCutoutPage = "2-Using_Zeltran/Making_the_Cut-out.htm";

// A command with a shortcut: its tool tip ends with the shortcut in brackets.
QAction* shortcutAction(QWidget* owner, const QString& text, const QString& shortcut,
                        const QIcon& icon = QIcon()) {
    // Commands with a shortcut are GmAction objects, while plainAction below makes a plain
    // QAction.
    auto* action = new GmAction(icon, text, owner);
    setShortcutAndToolTip(action, QKeySequence(shortcut));
    return action;
}

// A command without one.
QAction* plainAction(QWidget* owner, const QString& text, const QIcon& icon = QIcon()) {
    return new QAction(icon, text, owner);
}

// More shortcuts for an action that has its first: the tool tip keeps naming the first.
void addShortcuts(QAction* action, const QStringList& more) {
    // The action's current shortcut goes first so it stays the primary one; for Zoom In the list
    // becomes Ctrl++, Ctrl+=, + and =, and the tool tip still shows Ctrl++.
    QList<QKeySequence> shortcuts{action->shortcut()};
    for (const QString& text : more)
        shortcuts << QKeySequence(text);
    action->setShortcuts(shortcuts);
}

// Both %1 markers take the same argument, so for "Keep" the title reads "Clean All Keep" and the
// body names the <b>Keep</b> mask.
QString cleanClassHelp(const QString& className) {
    return translate("<p><b>Clean All %1</b></p><p>Fill small holes inside any <b>%1</b> "
                     "mask(s).</p><p>The maximum size of holes filled is determined by the "
                     "<b>Strength</b> setting of the <b>Clean Tool</b>.</p>",
                     "[tip, zt3]")
               .arg(className) +
           learnMoreParagraph(QString::fromLatin1(kMenusPage));
}

QString autoFillHelp(const QString& className) {
    return translate("<p><b>Auto-Fill with %1</b></p><p>Fills any unmasked areas of the image "
                     "with <b>%1</b> mask.</p>",
                     "[tip, zt3]")
               .arg(className) +
           learnMoreParagraph(QString::fromLatin1(kMenusPage));
}

// Several actions exist only in one run mode or for some distributors, so the menus skip the null
// ones instead of adding empty entries.
void addIfAny(QMenu* menu, QAction* action) {
    if (action) menu->addAction(action);
}

} // namespace

// ----- The action table -----

void ZtMainWindow::createActions() {
    // The sub-steps connect to fileHandler_, engineThread_, imageView_ and the model, so these
    // must exist before this runs; finishActions comes last because it sets state on actions the
    // others made, such as undo and redo.
    createFileActions();
    createEditActions();
    createViewActions();
    createImageActions();
    createHelpActions();
    finishActions();
}

void ZtMainWindow::createFileActions() {
    ZtMainWindowActions& a = actions_;
    // Standalone mode gets Open, Save, Save As and Close; the other mode gets only Save and Apply,
    // which takes the same Ctrl+S shortcut.
    if (runMode() == StandaloneMode) {
        a.open = shortcutAction(this, tr("&Open...", "[zt3]"), tr("Ctrl+O", "[zt3]"),
                                style()->standardIcon(QStyle::SP_DirOpenIcon));
        a.open->setWhatsThis(tr("Open an image file", "[zt3]"));
        connect(a.open, &QAction::triggered, fileHandler_, &FileHandler::fileOpenSlot);
        a.save = shortcutAction(this, tr("&Save", "[all]"), tr("Ctrl+S", "[all]"));
        a.save->setWhatsThis(tr("Save the cut-out to a file", "[all]"));
        connect(a.save, &QAction::triggered, this, &ZtMainWindow::fileSaveSlot);
        a.saveAs = plainAction(this, tr("Save &As...", "[all]"));
        a.saveAs->setWhatsThis(tr("Save the cut-out to a file, specifying the file name", "[all]"));
        connect(a.saveAs, &QAction::triggered, this, &ZtMainWindow::fileSaveAsSlot);
        a.close = shortcutAction(this, tr("&Close", "[zt3]"), tr("Ctrl+W", "[all]"));
        connect(a.close, &QAction::triggered, fileHandler_, &FileHandler::fileCloseSlot);
    } else {
        a.saveAndApply =
            shortcutAction(this, tr("&Save and Apply", "[zt3]"), tr("Ctrl+S", "[zt3]"));
        connect(a.saveAndApply, &QAction::triggered, this, &ZtMainWindow::saveAndApplySlot);
    }
    a.revertMask = plainAction(this, tr("&Revert Mask", "[zt3]"));
    connect(a.revertMask, &QAction::triggered, this, &ZtMainWindow::revertSlot);
    a.revertAll = plainAction(this, tr("Re&vert All", "[zt3]"));
    connect(a.revertAll, &QAction::triggered, this, &ZtMainWindow::revertAllSlot);

    a.loadProject =
        shortcutAction(this, tr("&Load Project...", "[zt3]"), tr("Ctrl+Shift+O", "[zt3]"));
    connect(a.loadProject, &QAction::triggered, fileHandler_, &FileHandler::projectLoadSlot);
    a.saveProject = shortcutAction(this, tr("Save &Project", "[zt3]"), tr("Ctrl+Shift+S", "[zt3]"));
    connect(a.saveProject, &QAction::triggered, fileHandler_, &FileHandler::projectSaveSlot);
    a.saveProjectAs = plainAction(this, tr("Sa&ve Project As...", "[zt3]"));
    connect(a.saveProjectAs, &QAction::triggered, fileHandler_, &FileHandler::projectSaveAsSlot);
    a.revertProject = plainAction(this, tr("Rever&t Project", "[zt3]"));
    connect(a.revertProject, &QAction::triggered, fileHandler_, &FileHandler::projectRevertSlot);

    // The trailing space in the translated text separates it from the product name, so for a
    // product named Zeltran the item reads "Exit Zeltran".
    a.exit = shortcutAction(this, tr("E&xit ", "[all]") + productName(), tr("Ctrl+Q", "[all]"));
    // Closing the window goes through QWidget::close, so the window's normal close handling
    // decides whether the application quits.
    connect(a.exit, &QAction::triggered, this, &QWidget::close);
}

void ZtMainWindow::createEditActions() {
    ZtMainWindowActions& a = actions_;
    a.undo = shortcutAction(this, tr("&Undo", "[all]"), tr("Ctrl+Z", "[all]"), undoIcon());
    a.undo->setObjectName(QStringLiteral("Undo Action"));
    connect(a.undo, &QAction::triggered, this, &ZtMainWindow::undoSlot);
    a.redo = shortcutAction(this, tr("&Redo", "[all]"), tr("Ctrl+Y", "[all]"), redoIcon());
    // A second shortcut of the action, so that it follows the action's rule.
    addShortcuts(a.redo, {tr("Ctrl+Shift+Z", "[all]Redo shortcut")});
    a.redo->setObjectName(QStringLiteral("Redo Action"));
    connect(a.redo, &QAction::triggered, this, &ZtMainWindow::redoSlot);

    // Made directly rather than through shortcutAction, so that the plain tool tip is set before
    // setShortcutAndToolTip adds the shortcut to it.
    a.cancel = new GmAction(stopIcon(), tr("&Cancel", "[zt3]"), this);
    a.cancel->setToolTip(tr("Cancel", "[zt3]"));
    setShortcutAndToolTip(a.cancel, QKeySequence(tr("Ctrl+X", "[zt3]")));
    // Cancel talks to the engine thread, not to the model, so it can stop commands the thread is
    // running.
    connect(a.cancel, &QAction::triggered, engineThread_, &VardekThread::cancelCommandsSlot);

    a.preferences = plainAction(this, tr("&Workspace Settings...", "[zt3]"), preferencesIcon());
    // With this role Qt may move the item into the application menu on platforms that have one, as
    // AboutRole does for About below.
    a.preferences->setMenuRole(QAction::PreferencesRole);
    connect(a.preferences, &QAction::triggered, this, &ZtMainWindow::invokePreferencesSlot);
}

void ZtMainWindow::createViewActions() {
    ZtMainWindowActions& a = actions_;
    // Zoom in and out step through the navigator (connectZoom).
    a.zoomIn = shortcutAction(this, tr("Zoom &In", "[all]"), tr("Ctrl++", "[all]Zoom-in shortcut"),
                              zoomInIcon());
    addShortcuts(a.zoomIn, {tr("Ctrl+=", "[all]Zoom-in shortcut"), tr("+", "[all]Zoom-in shortcut"),
                            tr("=", "[all]Zoom-in shortcut")});
    a.zoomOut = shortcutAction(this, tr("Zoom &Out", "[all]"),
                               tr("Ctrl+-", "[all]Zoom-out shortcut"), zoomOutIcon());
    addShortcuts(a.zoomOut, {tr("-", "[all]Zoom-out shortcut")});
    a.fitOnScreen = shortcutAction(this, tr("&Fit on Screen", "[all]"), tr("Ctrl+0", "[all]"));
    connect(a.fitOnScreen, &QAction::triggered, imageView_, &ImageView::fitImageOnScreenSlot);
    a.actualPixels =
        shortcutAction(this, tr("Actual Pixels", "[zt3, dazzo]"), tr("Alt+Ctrl+0", "[all]"));
    connect(a.actualPixels, &QAction::triggered, imageView_, &ImageView::zoomTo100PercentSlot);

    // Kept in step with the view options' edge box (createStatusBar).
    a.showObjectEdges =
        shortcutAction(this, tr("Show Object &Edges", "[zt3, dazzo]"), tr("F2", "[zt3, dazzo]"));
    // The action starts checked, so edges are shown from the first image on.
    a.showObjectEdges->setCheckable(true);
    a.showObjectEdges->setChecked(true);
    // QOverload<> picks the parameterless overload of signalDirtyImageSlot, so the bool that
    // triggered carries is dropped and the model only marks the image for redrawing.
    connect(a.showObjectEdges, &QAction::triggered, GmModel::instance(),
            QOverload<>::of(&GmModel::signalDirtyImageSlot));
}

void ZtMainWindow::createImageActions() {
    ZtMainWindowActions& a = actions_;
    GmModel* model = GmModel::instance();
    // Built once and reused by every help text below that points at the menus page.
    const QString menusPage = QString::fromLatin1(kMenusPage);

    a.cleanAll = plainAction(this, tr("&Clean All", "[zt3]"), cleanStatusesIcon(14));
    a.cleanAll->setWhatsThis(
        tr("<p><b>Clean All</b></p><p>Fill small holes inside every <b>Keep</b>, <b>Delete</b> "
           "and <b>Blend</b> mask.</p><p>The maximum size of holes filled is determined by the "
           "<b>Strength</b> setting of the <b>Clean Tool</b>.</p>",
           "[tip, zt3]") +
        learnMoreParagraph(menusPage));
    connect(a.cleanAll, &QAction::triggered, this, &ZtMainWindow::cleanAllSlot);
    // The icon argument matches the value cleanKeepSlot passes to cleanAllSelection; Delete and
    // Blend follow the same pattern with 4 and 8, and Clean All uses 14, which is 2 | 4 | 8.
    a.cleanKeep = plainAction(this, tr("Clean All &Keep", "[zt3]"), cleanStatusesIcon(2));
    a.cleanKeep->setWhatsThis(cleanClassHelp(tr("Keep", "[zt3]")));
    connect(a.cleanKeep, &QAction::triggered, this, &ZtMainWindow::cleanKeepSlot);
    a.cleanDelete = plainAction(this, tr("Clean All &Delete", "[zt3]"), cleanStatusesIcon(4));
    a.cleanDelete->setWhatsThis(cleanClassHelp(tr("Delete", "[zt3]")));
    connect(a.cleanDelete, &QAction::triggered, this, &ZtMainWindow::cleanDeleteSlot);
    a.cleanBlend = plainAction(this, tr("Clean All &Blend", "[zt3]"), cleanStatusesIcon(8));
    a.cleanBlend->setWhatsThis(cleanClassHelp(tr("Blend", "[zt3]")));
    connect(a.cleanBlend, &QAction::triggered, this, &ZtMainWindow::cleanComplexSlot);
    a.cleanLastSelection =
        plainAction(this, tr("Clean &Last Selection", "[zt3]"), cleanLastSelectionIcon());
    a.cleanLastSelection->setWhatsThis(
        tr("<p><b>Clean Last Selection</b></p><p>Fill small holes inside the mask laid down by "
           "the last brush stroke.</p><p>The maximum size of holes filled is determined by the "
           "<b>Strength</b> setting of the <b>Clean Tool</b>.</p>",
           "[tip, zt3]") +
        learnMoreParagraph(menusPage));
    connect(a.cleanLastSelection, &QAction::triggered, this, &ZtMainWindow::cleanLastSelectionSlot);

    a.autoFillImage = shortcutAction(this, tr("&Auto-Fill Image", "[zt3]"), tr("Ctrl+F", "[zt3]"));
    a.autoFillImage->setWhatsThis(
        tr("<p><b>Auto-Fill Image</b></p><p>When only <b>Keep</b> or only <b>Delete</b> mask "
           "has been laid down, fills every unmasked area it does not enclose with the other "
           "mask.</p>",
           "[tip, zt3]") +
        learnMoreParagraph(menusPage));
    // Auto-Fill Image goes straight to the model; the window has no slot of its own in between.
    connect(a.autoFillImage, &QAction::triggered, model, &GmModel::autoFillImageSlot);
    // Their shortcuts move to the patch's auto-fill while a patch is active.
    a.autoFillKeep = new GmAction(tr("Auto-Fill with &Keep", "[zt3]"), this);
    a.autoFillKeep->setWhatsThis(autoFillHelp(tr("Keep", "[zt3]")));
    connect(a.autoFillKeep, &QAction::triggered, model, &GmModel::autoFillImageWithKeepSlot);
    a.autoFillDelete = new GmAction(tr("Auto-Fill with &Delete", "[zt3]"), this);
    a.autoFillDelete->setWhatsThis(autoFillHelp(tr("Delete", "[zt3]")));
    connect(a.autoFillDelete, &QAction::triggered, model, &GmModel::autoFillImageWithDeleteSlot);

    a.createCutout = new GmAction(createCutoutIcon(), tr("Create Cu&t-Out", "[zt3]"), this);
    a.createCutout->setToolTip(tr("Create Cut-out", "[zt3]"));
    setShortcutAndToolTip(a.createCutout, QKeySequence(tr("Ctrl+U", "[zt3]")));
    a.createCutout->setWhatsThis(
        tr("<p><b>Create Cut-out</b></p><p>Computes the cut-out from the <b>Keep</b>, "
           "<b>Delete</b> and <b>Blend</b> masks, the forced edges and the patches, and shows it "
           "on the <b>Cut-out</b> tab.</p>",
           "[tip, zt3]") +
        learnMoreParagraph(QString::fromLatin1(kCutoutPage)));
    // Create Cut-out goes through generateMaskSlot, which first calls ensureTab with the Cutout
    // tab, the tab where the help text says the result is shown.
    connect(a.createCutout, &QAction::triggered, this, &ZtMainWindow::generateMaskSlot);
}

void ZtMainWindow::createHelpActions() {
    ZtMainWindowActions& a = actions_;
    const DistributorInfo& distributor = distributorInfo();
    a.help = shortcutAction(this, productName() + tr(" &Help", "[zt3, dazzo]"),
                            tr("F1", "[zt3, dazzo]"));
    connect(a.help, &QAction::triggered, this, &ZtMainWindow::helpSlot);
    // Each optional help entry exists only when the distributor enables it; createMenus skips the
    // null ones.
    if (distributor.tutorials) {
        a.tutorials = plainAction(this, tr("&Tutorials", "[all]"));
        connect(a.tutorials, &QAction::triggered, this, &ZtMainWindow::tutorialsSlot);
    }
    if (distributor.homePage) {
        a.homePage = plainAction(this, tr("Home Page", "[all]"));
        connect(a.homePage, &QAction::triggered, this, &ZtMainWindow::homePageSlot);
    }
    ZtApp* app = ZtApp::instance();
    // Besides the distributor flag, Latest News also needs a non-empty news address, or it is left
    // out.
    if (distributor.latestNews && !latestNewsUrl(distributor).isEmpty()) {
        a.latestNews = plainAction(this, tr("Latest &News", "[all]"));
        // Without an app instance the action stays disabled and has no connection, so it can never
        // be used.
        a.latestNews->setEnabled(app && app->newsAvailable());
        if (app) {
            connect(a.latestNews, &QAction::triggered, app, &ZtApp::checkForNewsSlot);
            // After this, the app's newsAvailability signal alone keeps the enabled state current.
            connect(app, &ZtApp::newsAvailability, a.latestNews, &QAction::setEnabled);
        }
    }
    if (distributor.checkForUpdates) {
        a.checkForUpdates = plainAction(this, tr("&Check for Updates", "[all]"));
        // Without an app instance the item is still made, and later shown in the Help menu, but it
        // has nothing to trigger.
        if (app) connect(a.checkForUpdates, &QAction::triggered, app, &ZtApp::checkForUpdateSlot);
    }
    a.about = plainAction(
        this, tr("&About %1 ...", "[all]%1 is the product name, e.g. Zeltran").arg(productName()));
    a.about->setMenuRole(QAction::AboutRole);
    connect(a.about, &QAction::triggered, this, &ZtMainWindow::aboutSlot);
}

void ZtMainWindow::finishActions() {
    GmModel* model = GmModel::instance();
    // These direct calls, with 0 here and with null below, give the actions a state before the
    // model emits anything, because the signals only arrive once something changes.
    statusesPresentChangedSlot(0);
    connect(model, &GmModel::tellImageChanged, this, &ZtMainWindow::imageChangedSlot);
    updateActionEnabledness(nullptr);
    connect(model, &GmModel::imageAnalysisHasBegun, this, &ZtMainWindow::imageAnalysisHasBegunSlot);
    connect(model, &GmModel::activeRegionChanged, this, &ZtMainWindow::activeRegionChangedSlot);
    activeRegionChangedSlot(nullptr);
    connect(model, &GmModel::vkUndoStackChanged, this, &ZtMainWindow::vkUndoStackChangedSlot);
    // Undo and redo enabledness also depends on the engine thread's state, not only on the undo
    // stack.
    connect(engineThread_, &VardekThread::stateChanged, this,
            &ZtMainWindow::updateUndoRedoEnabledness);
    // The counters and the disabled actions agree from the start: nothing can be undone or redone
    // until vkUndoStackChanged reports otherwise.
    undoCount_ = 0;
    redoCount_ = 0;
    actions_.undo->setEnabled(false);
    actions_.redo->setEnabled(false);
    // Create Cut-out is re-evaluated on two triggers: a change in the model and a change in the
    // engine thread's state.
    connect(model, &GmModel::smegChanged, this, &ZtMainWindow::updateGenerateMaskEnablednessSlot);
    connect(engineThread_, &VardekThread::stateChanged, this,
            &ZtMainWindow::updateGenerateMaskEnablednessSlot);
    // A project saved before the status image exists could not be loaded.
    connect(model, &GmModel::statusImageChanged, this,
            [this, model] { updateProjectActions(model->sourceImage()); });
    // Runs last, once every connection it might depend on is in place.
    updateCancelEnabledness();
}

// ----- Menus -----

void ZtMainWindow::createMenus() {
    // Needs createActions to have run, because it adds the actions it made; menus appear on the
    // bar in the order addMenu is called, so File comes first.
    ZtMainWindowActions& a = actions_;
    QMenuBar* bar = menuBar();

    createFileMenu();

    menus_.edit = bar->addMenu(tr("&Edit", "[zt3]"));
    menus_.edit->addAction(a.undo);
    menus_.edit->addAction(a.redo);
    menus_.edit->addAction(a.cancel);
    menus_.edit->addSeparator();
    menus_.edit->addAction(a.preferences);

    menus_.image = bar->addMenu(tr("&Image", "[zt3]"));
    for (QAction* action :
         {a.cleanAll, a.cleanKeep, a.cleanDelete, a.cleanBlend, a.cleanLastSelection})
        menus_.image->addAction(action);
    menus_.image->addSeparator();
    for (QAction* action : {a.autoFillImage, a.autoFillKeep, a.autoFillDelete})
        menus_.image->addAction(action);
    menus_.image->addSeparator();
    menus_.image->addAction(a.createCutout);
    menus_.image->addSeparator();
    // The resolution submenu is appended after the last separator, at the bottom of Image, and
    // only when a resolution box exists.
    createResolutionMenu();

    // Filled by the tools.
    menus_.brush = bar->addMenu(tr("&Brush", "[zt3]"));
    menus_.patch = bar->addMenu(tr("&Patch", "[zt3]"));

    menus_.view = bar->addMenu(tr("&View", "[all]"));
    menus_.view->addActions(imageView_->tabActions());
    // This separator only exists when there are tab actions; addTabAction later inserts new tab
    // actions before it, so they stay grouped at the top.
    if (!imageView_->tabActions().isEmpty()) viewTabSeparator_ = menus_.view->addSeparator();
    menus_.view->addAction(a.showObjectEdges);
    menus_.view->addSeparator();
    createScreenModeMenu();
    menus_.view->addSeparator();
    for (QAction* action : {a.zoomIn, a.zoomOut, a.actualPixels, a.fitOnScreen})
        menus_.view->addAction(action);
    menus_.view->addSeparator();

    // Filled by the panels.
    menus_.window = bar->addMenu(tr("&Window", "[zt3, dazzo]"));

    menus_.help = bar->addMenu(tr("&Help", "[all]"));
    menus_.help->addAction(a.help);
    addIfAny(menus_.help, a.tutorials);
    addIfAny(menus_.help, a.homePage);
    addIfAny(menus_.help, a.latestNews);
    if (a.checkForUpdates) {
        menus_.help->addSeparator();
        menus_.help->addAction(a.checkForUpdates);
    }
    menus_.help->addSeparator();
    menus_.help->addAction(a.about);

    addMenuActionsToWindow();
}

void ZtMainWindow::createFileMenu() {
    ZtMainWindowActions& a = actions_;
    // Stores the menu in menus_ and keeps a short local name for the code below.
    QMenu* file = menus_.file = menuBar()->addMenu(tr("&File", "[all]"));
    for (QAction* action :
         {a.open, a.close, a.save, a.saveAs, a.saveAndApply, a.revertMask, a.revertAll})
        addIfAny(file, action);
    QAction* const projectActions[] = {a.loadProject, a.saveProject, a.saveProjectAs,
                                       a.revertProject};
    // Adds the separator only when at least one project action exists, so no empty group is left
    // between two separators.
    if (std::any_of(std::begin(projectActions), std::end(projectActions),
                    [](QAction* action) { return action != nullptr; }))
        file->addSeparator();
    for (QAction* action : projectActions)
        addIfAny(file, action);
    file->addSeparator();
    // a.open is only made in standalone mode, so Recent Files appears only there; Recent Projects
    // below is added in both modes.
    if (a.open) {
        menus_.recentFiles = file->addMenu(tr("Recent &Files", "[all]"));
        // Fills the menu once now, and the connection below refills it whenever the file handler
        // reports a change.
        recentFilesChanged(fileHandler_->recentFiles());
        connect(fileHandler_, &FileHandler::recentFilesChanged, this,
                &ZtMainWindow::recentFilesChanged);
    }
    menus_.recentProjects = file->addMenu(tr("Recent Pro&jects", "[zt3]"));
    recentProjectsChanged(fileHandler_->recentProjects());
    connect(fileHandler_, &FileHandler::recentProjectsChanged, this,
            &ZtMainWindow::recentProjectsChanged);
    file->addSeparator();
    file->addAction(a.exit);
    // The project file a save or a load just set shows in "Rever&t Project".
    connect(file, &QMenu::aboutToShow, this,
            [this] { updateProjectActions(GmModel::instance()->sourceImage()); });
}

void ZtMainWindow::createResolutionMenu() {
    // Without view options, or without their resolution box, no Workspace Resolution menu is built
    // and resolutionGroup_ is not created here.
    QComboBox* combo = viewOptions_ ? viewOptions_->resolutionBox() : nullptr;
    if (!combo) return;
    QMenu* menu = menus_.resolution = menus_.image->addMenu(tr("Workspace Resolution", "[zt3]"));
    // The tool tip and help text go on both the menu and the action that stands for it in Image,
    // so each place that shows them finds the combo's texts.
    menu->setToolTip(combo->toolTip());
    menu->setWhatsThis(combo->whatsThis());
    menu->menuAction()->setToolTip(combo->toolTip());
    menu->menuAction()->setWhatsThis(combo->whatsThis());
    resolutionGroup_ = new QActionGroup(this);
    // Exclusive, so checking one resolution unchecks the rest; the actions are added in the
    // combo's item order, so action i stands for combo index i.
    resolutionGroup_->setExclusive(true);
    for (int i = 0; i < combo->count(); ++i) {
        QAction* action = menu->addAction(combo->itemText(i));
        action->setCheckable(true);
        // Copies the combo's enabled state only once, when the menu is built.
        action->setEnabled(combo->isEnabled());
        action->setToolTip(combo->toolTip());
        action->setWhatsThis(combo->whatsThis());
        resolutionGroup_->addAction(action);
    }
    // Sets the initial check. Choosing from the menu sets the combo's index, whose
    // currentIndexChanged calls syncResolutionMenuSlot, which only re-checks the same item;
    // setChecked does not emit triggered, so the two slots do not loop.
    syncResolutionMenuSlot(combo->currentIndex());
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ZtMainWindow::syncResolutionMenuSlot);
    connect(resolutionGroup_, &QActionGroup::triggered, this,
            &ZtMainWindow::syncResolutionComboSlot);
}

// Only the actions present in these menus when this runs are added to the window; actions added to
// a menu later need their own addAction, as addTabAction does.
void ZtMainWindow::addMenuActionsToWindow() {
    // Every command's shortcut works while the menu bar is hidden too.
    const QList<QMenu*> menus{menus_.file,  menus_.edit, menus_.image,  menus_.brush,
                              menus_.patch, menus_.view, menus_.window, menus_.help};
    for (QMenu* menu : menus) {
        if (!menu) continue;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && !action->menu()) addAction(action);
    }
    if (menus_.resolution) addActions(menus_.resolution->actions());
}

void ZtMainWindow::recentFilesChanged(const QStringList& files) {
    fillRecentMenu(menus_.recentFiles, files, false);
}

void ZtMainWindow::recentProjectsChanged(const QStringList& files) {
    fillRecentMenu(menus_.recentProjects, files, true);
}

void ZtMainWindow::fillRecentMenu(QMenu* menu, const QStringList& entries, bool projects) {
    if (!menu) return;
    // Rebuilt from scratch each time; with an empty list the submenu stays in place but is
    // disabled.
    menu->clear();
    menu->setEnabled(!entries.isEmpty());
    for (const QString& entry : entries) {
        // The path as it is: an "&" in it is no mnemonic.
        QAction* action = menu->addAction(QString(entry).replace(QLatin1Char('&'), "&&"));
        // entry and projects are captured by value, so the action keeps its own path after the
        // list it came from is gone.
        connect(action, &QAction::triggered, this, [this, entry, projects] {
            // Later, once the menu is gone: opening the file rebuilds this
            // menu, and asks first when work would be lost.
            QMetaObject::invokeMethod(
                this,
                [this, entry, projects] {
                    // A recent file is opened at once, while a recent project loads only after
                    // confirmDiscardChanges returns true.
                    if (!projects)
                        fileHandler_->cutoutRecentSlot(entry);
                    else if (confirmDiscardChanges(tr("Unsaved changes", "[all]")))
                        fileHandler_->loadProject(entry);
                },
                Qt::QueuedConnection);
        });
    }
}

// Does nothing for a null action or before the View menu exists.
void ZtMainWindow::addTabAction(QAction* action) {
    if (!action || !menus_.view) return;
    if (viewTabSeparator_)
        menus_.view->insertAction(viewTabSeparator_, action);
    else
        menus_.view->addAction(action);
    // Also added to the window, so its shortcut keeps working while the menu bar is hidden, as
    // addMenuActionsToWindow does for the others.
    addAction(action);
}

void ZtMainWindow::syncResolutionMenuSlot(int index) {
    if (!resolutionGroup_) return;
    const QList<QAction*> items = resolutionGroup_->actions();
    // An index outside the group, such as -1 from a combo with no current item, leaves the checks
    // unchanged.
    if (index >= 0 && index < items.size()) items.at(index)->setChecked(true);
}

void ZtMainWindow::syncResolutionComboSlot(QAction* action) {
    QComboBox* combo = viewOptions_ ? viewOptions_->resolutionBox() : nullptr;
    if (!combo || !action) return;
    // The combo item is found by the action's exact text, which was copied from the combo, so the
    // first item with that text wins; no match leaves the combo as it is.
    const int index = combo->findText(action->text(), Qt::MatchExactly);
    if (index >= 0) combo->setCurrentIndex(index);
}

// ----- Commands -----

void ZtMainWindow::undoSlot() {
    // Undo and redo both call ensureTab with the Workspace tab before handing their command to
    // command_support::submit instead of running it here.
    imageView_->ensureTab(ImageView::Workspace, ImageView::Workspace);
    command_support::submit(new VkCmdUndo(GmModel::instance()));
}

void ZtMainWindow::redoSlot() {
    imageView_->ensureTab(ImageView::Workspace, ImageView::Workspace);
    command_support::submit(new VkCmdRedo(GmModel::instance()));
}

void ZtMainWindow::generateMaskSlot() {
    imageView_->ensureTab(ImageView::Cutout, ImageView::Cutout);
    // The cast gives the null pointer the type const ImageRectF*, which fixes which constructor
    // parameter it matches.
    command_support::submit(
        new VkCmdGenerateMask(GmModel::instance(), static_cast<const ImageRectF*>(nullptr)));
}

void ZtMainWindow::cleanAllSlot() {
    // Passes the three values the single-class clean slots below use, combined with OR into 14.
    GmModel::instance()->cleanAllSelection(2 | 4 | 8);
}

void ZtMainWindow::cleanKeepSlot() {
    GmModel::instance()->cleanAllSelection(2);
}

void ZtMainWindow::cleanDeleteSlot() {
    GmModel::instance()->cleanAllSelection(4);
}

void ZtMainWindow::cleanComplexSlot() {
    GmModel::instance()->cleanAllSelection(8);
}

void ZtMainWindow::cleanLastSelectionSlot() {
    GmModel::instance()->cleanLastSelection();
}

void ZtMainWindow::invokePreferencesSlot() {
    ZtAppPrefsDialog dialog(this);
    // preferencesChanged is only emitted when the dialog is accepted; cancelling it emits nothing.
    if (dialog.exec() == QDialog::Accepted) emit preferencesChanged();
}

void ZtMainWindow::aboutSlot() {
    showAboutBox(this);
}

void ZtMainWindow::helpSlot() {
    const QString address = helpIndexUrl();
    // Writes the help address to the log only on the first Help request of this window.
    if (!helpLogged_) {
        helpLogged_ = true;
        logStream() << "Help is at hand: " << address << endLogLine;
    }
    QDesktopServices::openUrl(QUrl(address));
}

void ZtMainWindow::tutorialsSlot() {
    QDesktopServices::openUrl(QUrl(tutorialsUrl(productSiteUrl())));
}

void ZtMainWindow::homePageSlot() {
    QDesktopServices::openUrl(QUrl(productSiteUrl()));
}

void ZtMainWindow::actionNotImplementedSlot() {
    // sender() is null when this is called directly, and qobject_cast gives null when the sender
    // is not a QAction; in both cases nothing is shown.
    const auto* action = qobject_cast<const QAction*>(sender());
    if (!action) return;
    // The command's name as a menu shows it, without its mnemonic.
    statusBar()->showMessage(
        tr("Action \"%1\" not yet implemented", "[zt3]").arg(action->iconText()), 5000);
}
