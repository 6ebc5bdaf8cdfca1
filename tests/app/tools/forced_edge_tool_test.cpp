// The forced-edge tool: an outline of one point is dropped without a
// command, an edge deleted from elsewhere ends the drawing, the feather
// width is the row's at the first click (and the row's value is the one
// kept at exit), a finished edge goes into the engine and becomes the
// active forced edge, an unfinished one stays out of it, and a cancelled
// one is redrawn away.
#include "brush_document.h"
#include "patch_tool_fixture.h"

#include "engine_bridge/vk_cmd_select.h"
#include "model/forced_edge.h"
#include "model/gm_model.h"
#include "model/zt_polygon.h"
#include "panels/parameter_stack.h"
#include "tools/arrow_tool.h"
#include "tools/forced_edge_tool.h"

#include <QPointer>
#include <QSettings>

#include <algorithm>
#include <memory>

namespace {

using ForcedEdgeToolTest = PatchToolFixture;

ParameterStack::SpinBox* widthRow(const ForcedEdgeTool& tool) {
    return tool.widthStack()->spinBox(QStringLiteral("Feather Width"));
}

TEST_F(ForcedEdgeToolTest, ADoubleClickAtTheFirstPointCancelsWithoutACommand) {
    ForcedEdgeTool tool;
    clickOn(tool, QPointF(12, 12));
    QPointer<ForcedEdge> edge = tool.edge();
    ASSERT_TRUE(edge);
    doubleClickOn(tool, QPointF(12, 12));
    EXPECT_FALSE(edge) << "deleted";
    EXPECT_TRUE(model()->forcedEdges().isEmpty());
    EXPECT_FALSE(tool.isDrawing());
    EXPECT_TRUE(commands().isEmpty());
    EXPECT_EQ(model()->activeForcedEdge(), nullptr);
}

TEST_F(ForcedEdgeToolTest, AnEdgeDeletedWhileDrawnEndsTheDrawing) {
    ForcedEdgeTool tool;
    placeOn(tool, QPointF(5, 5));
    placeOn(tool, QPointF(30, 5));
    model()->deleteForcedEdge(tool.edge());
    EXPECT_FALSE(tool.isDrawing());
    EXPECT_EQ(tool.currentTarget(), nullptr);

    // The mouse goes on without the edge; the next click starts a new one.
    hoverOn(tool, QPointF(30, 20));
    doubleClickOn(tool, QPointF(30, 20));
    EXPECT_TRUE(model()->forcedEdges().isEmpty());
    clickOn(tool, QPointF(40, 40));
    EXPECT_TRUE(tool.isDrawing());
    ASSERT_EQ(model()->forcedEdges().size(), 1);
    EXPECT_EQ(tool.currentTarget()->points(), polygonOf({{40, 40}, {40, 40}}));
    EXPECT_TRUE(commands().isEmpty());
}

TEST_F(ForcedEdgeToolTest, TheFeatherWidthIsTheRowsAtTheFirstClick) {
    ForcedEdgeTool tool;
    ParameterStack::SpinBox* row = widthRow(tool);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->settingsKey(), QString("ToolOptions/ForcedEdgeTool/FeatherWidth"));
    EXPECT_EQ(row->minimum(), 2);
    EXPECT_EQ(row->maximum(), 16);
    EXPECT_EQ(row->value(), 3);
    EXPECT_EQ(tool.optionsWidget(), tool.widthStack()->parentWidget());

    row->setValue(7);
    placeOn(tool, QPointF(5, 5));
    row->setValue(12);
    placeOn(tool, QPointF(30, 5));
    doubleClickOn(tool, QPointF(30, 25));
    ASSERT_EQ(model()->forcedEdges().size(), 1);
    EXPECT_EQ(model()->forcedEdges().first()->asForcedEdge()->featherWidth(), 7);
    EXPECT_EQ(tool.featherWidth(), 12) << "the next edge takes the new width";

    // Each copy of the option is a row of its own over the same setting.
    const ForcedEdgeTool::WidthOptions copy = ForcedEdgeTool::forcedEdgeWidthOptions();
    EXPECT_NE(copy.stack, tool.widthStack());
    ASSERT_NE(copy.stack->spinBox("Feather Width"), nullptr);
    EXPECT_EQ(copy.stack->spinBox("Feather Width")->settingsKey(), row->settingsKey());
    delete copy.widget;
}

TEST_F(ForcedEdgeToolTest, AFinishedEdgeGoesIntoTheEngineAndBecomesActive) {
    ForcedEdgeTool tool;
    placeOn(tool, QPointF(5, 5));
    placeOn(tool, QPointF(30, 5));
    hoverOn(tool, QPointF(30, 25));
    doubleClickOn(tool, QPointF(30, 25));

    ASSERT_EQ(model()->forcedEdges().size(), 1);
    auto* edge = model()->forcedEdges().first()->asForcedEdge();
    EXPECT_EQ(edge->polygon()->points(), polygonOf({{5, 5}, {30, 5}, {30, 25}}));
    EXPECT_FALSE(edge->polygon()->isClosed());
    EXPECT_EQ(model()->activeForcedEdge(), edge);
    EXPECT_FALSE(tool.isDrawing());
    EXPECT_EQ(tool.edge(), nullptr) << "the tool lets go of a finished edge";

    const QList<VkCmdSelect*> selections = engine().commandsOf<VkCmdSelect>();
    ASSERT_EQ(selections.size(), 1);
    EXPECT_EQ(selections.first()->target(), VkCmdSelect::Edge);
    EXPECT_EQ(selections.first()->edge(), edge);
    EXPECT_EQ(engine().commands().size(), 1u);

    // Deleting the finished edge later leaves the tool alone.
    model()->deleteForcedEdge(edge);
    clickOn(tool, QPointF(50, 40));
    EXPECT_TRUE(tool.isDrawing());
}

TEST_F(ForcedEdgeToolTest, AnEdgeCancelledWithEscapeIsRedrawnAway) {
    // A slanting edge, and one along a row, whose bounds have no height.
    const struct { QPointF from, to; } cases[] = {{{5, 5}, {30, 25}}, {{5, 5}, {30, 5}}};
    for (const auto& c : cases) {
        ForcedEdgeTool tool;
        clickOn(tool, c.from);
        hoverOn(tool, c.to);
        ASSERT_EQ(model()->forcedEdges().size(), 1);
        QList<QRectF> dirty;
        QObject listener;
        QObject::connect(
            model(),
            QOverload<const ImageRectF&, DirtyHint, PatchPreviewWanted>::of(&GmModel::rectDirty),
            &listener,
            [&](const ImageRectF& rect, DirtyHint, PatchPreviewWanted) { dirty << rect; });

        tool.escape();
        EXPECT_TRUE(model()->forcedEdges().isEmpty());
        EXPECT_FALSE(tool.isDrawing());
        const QRectF outline = QRectF(c.from, c.to).normalized();
        const bool redrawn = std::any_of(dirty.begin(), dirty.end(), [&](const QRectF& rect) {
            return rect.left() <= outline.left() && rect.right() >= outline.right() &&
                   rect.top() <= outline.top() && rect.bottom() >= outline.bottom();
        });
        EXPECT_TRUE(redrawn) << "the outline from " << c.from.x() << ", " << c.from.y() << " to "
                             << c.to.x() << ", " << c.to.y() << " stays painted";
        EXPECT_TRUE(commands().isEmpty());
    }
}

TEST_F(ForcedEdgeToolTest, AnEdgeBeingDrawnStaysOutOfTheEngineUntilItIsFinished) {
    ForcedEdgeTool tool;
    placeOn(tool, QPointF(5, 5));
    placeOn(tool, QPointF(30, 5));
    doubleClickOn(tool, QPointF(30, 25));
    ASSERT_NE(model()->activeForcedEdge(), nullptr);
    placeOn(tool, QPointF(40, 40));
    placeOn(tool, QPointF(60, 40));
    hoverOn(tool, QPointF(60, 45));
    ForcedEdge* const drawn = tool.edge();
    ASSERT_NE(drawn, nullptr);
    engine().clear();

    // The active edge deleted meanwhile: the others are laid again, but not
    // the unfinished one (a cancel would then have marks to take out).
    model()->deleteActiveForcedEdgeSlot();
    QList<VkCmdSelect*> selections = engine().commandsOf<VkCmdSelect>();
    ASSERT_EQ(selections.size(), 1);
    EXPECT_EQ(selections.first()->target(), VkCmdSelect::WholeImage);
    EXPECT_EQ(model()->forcedEdges(), QList<ArrowTarget*>{drawn});
    EXPECT_TRUE(tool.isDrawing());

    // Finished, it goes in.
    engine().clear();
    doubleClickOn(tool, QPointF(60, 45));
    selections = engine().commandsOf<VkCmdSelect>();
    ASSERT_EQ(selections.size(), 1);
    EXPECT_EQ(selections.first()->edge(), drawn);
}

TEST_F(ForcedEdgeToolTest, TheWidthChosenInTheToolIsTheOneKeptAtExit) {
    const QString key = QStringLiteral("ToolOptions/ForcedEdgeTool/FeatherWidth");
    // The window destroys the forced-edge tool first and the arrow tool
    // later; the other order must keep the value too.
    for (const bool arrowGoesLast : {true, false}) {
        QSettings().remove(key);
        auto arrow = std::make_unique<ArrowTool>();
        auto tool = std::make_unique<ForcedEdgeTool>();
        // The arrow tool's copy of the row shows the active edge's width.
        auto* edge = new ForcedEdge(QPointF(5, 5), 5);
        edge->polygon()->addPoint(QPointF(30, 5));
        edge->activate();
        arrow->syncForcedEdgeOptions();
        ASSERT_EQ(arrow->widthStack()->spinBox(QStringLiteral("Feather Width"))->value(), 5);
        widthRow(*tool)->setValue(9);

        if (arrowGoesLast) {
            tool.reset();
            arrow.reset();
        } else {
            arrow.reset();
            tool.reset();
        }
        EXPECT_EQ(QSettings().value(key).toInt(), 9)
            << (arrowGoesLast ? "the arrow tool destroyed last" : "the arrow tool destroyed first");
        model()->deleteForcedEdge(edge);
    }
    QSettings().remove(key);
}

} // namespace
