#pragma once
#include "interfaces/ITestingSink.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class IRun;

namespace model {

// What the tree drawing records, in twips.
struct DrawnNode {
    float X = 0, Y = 0; // centre
    float Radius = 0;   // horizontal radius
    float Aspect = 1;   // vertical radius = Radius * Aspect
    QString Text;
};
struct LinkLine {
    float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};
struct TreeLabel {
    float X = 0, Y = 0; // upper left of the text
    QString Text;
};
struct NodeTip {
    float X = 0, Y = 0; // node centre
    QString Text;
};

// The expression trees of a run's current model, one tree per gene, stacked
// from top to bottom and captioned "Sub-ET 1", "Sub-ET 2", ... The engine
// bridge gives every node a grid position; the drawing scales the positions
// by the zoom into twips and records nodes, links, captions and tooltip
// spots. Painting belongs to the widget that shows the lists.
class TreeDrawing {
public:
    // The width of a node label in twips at the current font; the widget
    // measures with its font, the default estimates from the font size.
    using MeasureText = std::function<float(const QString& text, float fontSize)>;

    TreeDrawing();

    // Sets the scale for a zoom factor (1 = 100%) and puts the origin at
    // (StartX, StartY).
    void Init(float zoom);
    // Extracts the node positions of the run's current model from the engine
    // bridge and lays them out. Raises what the bridge raises; the lists then
    // keep the previous drawing.
    void DrawTree(const std::shared_ptr<IRun>& run);
    // Lays out positions handed in (tests, and a host that extracted them).
    void DrawPositions(const std::shared_ptr<IRun>& run, std::vector<TreeNodeRecord> positions);
    // The same positions again, shifted left by offsetX and up by offsetY.
    void ReDrawTree(float offsetX, float offsetY);
    void ClearAll();
    // Forgets the run (the host hides); a later ReDrawTree records nothing.
    void ReleaseRun() { m_run.reset(); }
    void SetOrigin(float x, float y)
    {
        m_originX = x;
        m_originY = y;
    }
    void SetMeasure(MeasureText measure) { m_measure = std::move(measure); }
    // Variables are written by their labels in the training data (the
    // "Use Labels" choice) instead of d0, d1, ...; a variable without a
    // label keeps its d-name.
    void SetUseLabels(bool useLabels) { m_useLabels = useLabels; }
    bool UseLabels() const { return m_useLabels; }

    // The label and the tooltip of a node record; error 27500 for a node
    // type other than terminal, function or constant.
    QString NodeLabel(const TreeNodeRecord& node) const;
    QString NodeTipText(const TreeNodeRecord& node) const;
    // The tooltip for a point in twips: the first tip within 250 twips of it
    // (strictly), or empty text.
    QString TipAt(float x, float y) const;

    float Zoom() const { return m_zoom; }
    float StartX() const { return m_startX; }
    float StartY() const { return m_startY; }
    float ColumnStep() const { return m_step; }
    float NodeRadius() const { return m_radius; }
    void SetNodeRadius(float radius) { m_radius = radius; }
    float FontSize() const { return 10 * m_zoom; }
    float ImageWidth() const { return m_imageWidth; }
    float ImageHeight() const { return m_imageHeight; }
    // Nothing was laid out (no model, or a model the engine cannot lay out).
    bool IsEmpty() const { return m_nodes.empty(); }

    const std::vector<DrawnNode>& Nodes() const { return m_nodes; }
    const std::vector<LinkLine>& Links() const { return m_links; }
    const std::vector<TreeLabel>& Labels() const { return m_labels; }
    const std::vector<NodeTip>& Tips() const { return m_tips; }
    const std::vector<TreeNodeRecord>& Positions() const { return m_positions; }

    // Tooltips show only above this zoom.
    static constexpr float kTipZoom = 0.45f;
    // Distance from a node centre within which its tooltip shows, in twips.
    static constexpr float kTipReach = 250;
    // x of the gene captions, in twips, whatever the zoom or the scrolling.
    static constexpr float kCaptionX = 100;

private:
    void Layout();
    void AddNode(float x, float y, const QString& text);
    float Measure(const QString& text) const;

    std::shared_ptr<IRun> m_run;
    bool m_useLabels = false;
    std::vector<TreeNodeRecord> m_positions;
    std::vector<DrawnNode> m_nodes;
    std::vector<LinkLine> m_links;
    std::vector<TreeLabel> m_labels;
    std::vector<NodeTip> m_tips;
    MeasureText m_measure;
    float m_zoom = 0, m_startX = 0, m_startY = 0, m_step = 0, m_radius = 0;
    float m_originX = 0, m_originY = 0;
    float m_imageWidth = 0, m_imageHeight = 0;
};

} // namespace model
