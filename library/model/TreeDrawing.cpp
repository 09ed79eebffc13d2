/*
 * Turns a run's current model into lists of nodes, links, captions and tooltips ready to draw,
 * scaling grid positions to twips by a zoom. Init sets the scale and has to come before a draw.
 * DrawTree gets the positions from the runner and DrawPositions stores them with the run; both end
 * in Layout. ReDrawTree scrolls by moving the origin and laying the stored positions out again.
 * Names and tips are looked up in the run during each layout.
 */
#include "library/model/TreeDrawing.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IFunctionSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "library/runner/DLLcomm.h"

#include <algorithm>
#include <cstring>

namespace model {

namespace {

constexpr float kStart = 600;  // origin before scrolling, per zoom unit
constexpr float kStep = 700;   // twips per grid column and row, per zoom unit
constexpr float kRadius = 200; // node radius, per zoom unit
constexpr long kInvalidSymbolType = 27500;
// Variables below this index, static user functions from it.
constexpr std::int32_t kFirstUserFunction = 2000;

bool IsAbsent(float value)
{
    // Compared bit for bit: only the marker itself means "none".
    return std::memcmp(&value, &treenode::kAbsent, sizeof(float)) == 0;
}

// Null without a run, a history or any model in it; the current model is asked for only when the
// count is above zero.
std::shared_ptr<IModel> CurrentModelOf(IRun* run)
{
    IModelHistory* models = run ? run->Models() : nullptr;
    return models && models->Count() > 0 ? models->CurrentModel() : nullptr;
}

} // namespace

TreeDrawing::TreeDrawing()
{
    // Reserving only saves reallocations; a larger tree still fits.
    m_nodes.reserve(101);
    m_links.reserve(101);
    m_labels.reserve(101);
    m_tips.reserve(101);
}

void TreeDrawing::Init(float zoom)
{
    m_zoom = zoom;
    // With zoom 2 the start is 1200, the step 1400 and the radius 400. The start stays fixed while
    // scrolling moves only the origin.
    m_startX = m_startY = kStart * zoom;
    m_step = kStep * zoom;
    m_radius = kRadius * zoom;
    SetOrigin(m_startX, m_startY);
}

void TreeDrawing::ClearAll()
{
    m_nodes.clear();
    m_links.clear();
    m_labels.clear();
    m_tips.clear();
}

void TreeDrawing::DrawTree(const std::shared_ptr<IRun>& run)
{
    std::vector<TreeNodeRecord> positions = treenode::PrefilledArray();
    // The run has to be bound first, because CreateTree is handed nothing but the array to fill.
    runner::DLLcomm::BindRun(run.get());
    runner::DLLcomm::CreateTree(positions);
    DrawPositions(run, std::move(positions));
}

void TreeDrawing::DrawPositions(const std::shared_ptr<IRun>& run, std::vector<TreeNodeRecord> positions)
{
    m_run = run;
    m_positions = std::move(positions);
    ClearAll();
    Layout();
}

void TreeDrawing::ReDrawTree(float offsetX, float offsetY)
{
    // Offsets count from the unscrolled start, not from the last origin, so repeated scrolling
    // does not add up: start 600 and offset 100 always give 500.
    SetOrigin(m_startX - offsetX, m_startY - offsetY);
    m_nodes.clear();
    m_links.clear();
    m_labels.clear();
    Layout();
}

float TreeDrawing::Measure(const QString& text) const
{
    if (m_measure)
        return m_measure(text, FontSize());
    // About six tenths of an em per character; 20 twips to the point.
    return float(text.size()) * 0.6f * FontSize() * 20;
}

void TreeDrawing::AddNode(float x, float y, const QString& text)
{
    DrawnNode node{x, y, m_radius, 1.0f, text};
    const float width = Measure(text);
    // A wide label stretches the node sideways only: width 500 with radius 200 gives Radius 500
    // and Aspect 0.4, and 500 * 0.4 is the usual 200 again. The test for a positive width prevents
    // 0 / 0 when the radius is zero.
    if (width >= m_radius && width > 0) {
        node.Radius = width;
        node.Aspect = m_radius / width;
    }
    m_nodes.push_back(std::move(node));
}

void TreeDrawing::Layout()
{
    m_tips.clear();
    const auto model = CurrentModelOf(m_run.get());
    if (!model)
        return;
    const long genes = model->Genes();
    const auto drawn = [&](const TreeNodeRecord& record) {
        return record.NodeType == treenode::kTerminal || record.NodeType == treenode::kFunction
               || record.NodeType == treenode::kConstant;
    };
    // Labels wider than a node (long variable names) would run into their
    // neighbours: the columns then move apart so that the widest keeps the
    // usual gap, and the whole tree moves right so that it starts in view.
    std::vector<QString> labels;
    float widest = m_radius;
    for (const TreeNodeRecord& record : m_positions) {
        // Stops at the first record outside the model's genes, so the records of valid genes must
        // come first.
        if (record.Gene >= genes)
            break;
        // Undrawn records get an empty label so that labels[i] keeps matching m_positions[i]. All
        // labels are fetched before a node is added, so an exception here leaves no half-built
        // tree.
        labels.push_back(drawn(record) ? NodeLabel(record) : QString());
        if (drawn(record))
            widest = std::max(widest, Measure(labels.back()));
    }
    // At zoom 1 with a widest label of 500, the step grows from 700 to 1300. The gap between
    // neighbours stays 300 (1300 - 2 * 500, as 700 - 2 * 200), and the shift of 300 keeps the left
    // edge of column 0 where it was.
    const float columnStep = std::max(m_step, m_step + 2 * (widest - m_radius));
    const float shift = widest - m_radius;
    long captioned = -1;
    float lastLinkEnd = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const TreeNodeRecord& record = m_positions[i];
        if (!drawn(record))
            continue;
        const float x = columnStep * record.X + m_originX + shift;
        const float y = m_step * record.Y + m_originY;
        if (m_imageWidth < x + shift)
            m_imageWidth = x + shift;
        AddNode(x, y, labels[i]);
        if (m_zoom > kTipZoom)
            m_tips.push_back(NodeTip{x, y, NodeTipText(record)});
        const float y1 = y + m_radius;
        // The link ends at the top edge of the next row: at zoom 1 that is y + 600 - 100 = y +
        // 500, the same as one step less a radius (700 - 200). This holds only while kStart, kStep
        // and kRadius keep that relation.
        const float y2 = y + m_startY - m_radius / 2;
        // The caption goes above the first drawn node of each gene; gene 0 reads "Sub-ET 1".
        if (record.Gene != captioned) {
            m_labels.push_back(TreeLabel{kCaptionX, y1 - 3 * m_radius - 50,
                                         QStringLiteral("Sub-ET ") + QString::number(record.Gene + 1)});
            captioned = record.Gene;
        }
        // ChildX holds grid columns, not record indices. The second test also drops values below
        // the marker, and NaN.
        for (float child : record.ChildX)
            if (!IsAbsent(child) && child > treenode::kAbsent)
                m_links.push_back(LinkLine{x, y1, columnStep * child + m_originX + shift, y2});
        lastLinkEnd = y2;
    }
    m_imageHeight = lastLinkEnd;
}

QString TreeDrawing::NodeLabel(const TreeNodeRecord& node) const
{
    IRun* run = m_run.get();
    switch (node.NodeType) {
    case treenode::kTerminal:
        // Index 1999 is still a variable, 2000 already a function symbol. A variable takes its
        // dataset label if labels are on and it is not blank, then the model's name for it, then
        // "d" and the index.
        if (node.SymbolIndex < kFirstUserFunction) {
            if (m_useLabels && run) {
                try {
                    auto data = run->GetDataset(IRun::kTraining);
                    if (data && data->HasLabels() && node.SymbolIndex < data->TerminalCount()) {
                        const QString label = data->GetLabel(node.SymbolIndex);
                        if (!label.trimmed().isEmpty())
                            return label;
                    }
                } catch (const std::exception&) {
                    // The d-name below.
                }
            }
            const auto model = CurrentModelOf(run);
            return model ? model->VariableName(node.SymbolIndex)
                         : QStringLiteral("d") + QString::number(node.SymbolIndex);
        }
        return run && run->FunctionSet() ? run->FunctionSet()->Symbol(node.SymbolIndex) : QString();
    case treenode::kFunction:
        return run && run->FunctionSet() ? run->FunctionSet()->Symbol(node.FunctionIndex) : QString();
    case treenode::kConstant: return QStringLiteral("c") + QString::number(node.SymbolIndex);
    // Layout asks for labels of the three drawn types only, so it does not get here.
    default: throw MrvnError(kInvalidSymbolType, "", "Invalid symbol type: " + std::to_string(node.NodeType));
    }
}

QString TreeDrawing::NodeTipText(const TreeNodeRecord& node) const
{
    IRun* run = m_run.get();
    try {
        switch (node.NodeType) {
        case treenode::kTerminal:
            if (node.SymbolIndex < kFirstUserFunction) {
                auto data = run ? run->GetDataset(IRun::kTraining) : nullptr;
                // The long label is used whether or not m_useLabels is set.
                return data ? data->GetLongLabel(node.SymbolIndex) : QString();
            }
            if (run && run->FunctionSet()) {
                const FunctionItem f = run->FunctionSet()->GetFunction(node.SymbolIndex);
                return f.shortdef.isEmpty() ? f.symbol : f.symbol + QStringLiteral(": ") + f.shortdef;
            }
            return QString();
        case treenode::kFunction:
            if (run && run->FunctionSet()) {
                const FunctionItem f = run->FunctionSet()->GetFunction(node.FunctionIndex);
                return f.symbol + QStringLiteral(": ") + f.shortdef;
            }
            return QString();
        case treenode::kConstant: {
            const auto model = CurrentModelOf(run);
            return model ? model->ConstantLabel(node.Gene, node.SymbolIndex) : QString();
        }
        default: return QString();
        }
    } catch (const std::exception&) {
        // A tooltip never stops the drawing.
        return QString();
    }
}

// Takes the same scrolled coordinates as the nodes. Where reaches overlap, the node laid out first
// wins; the borders themselves do not count. Nothing is found at zooms up to kTipZoom, since
// Layout then stores no tips.
QString TreeDrawing::TipAt(float x, float y) const
{
    for (const NodeTip& tip : m_tips)
        if (tip.X - kTipReach < x && x < tip.X + kTipReach && tip.Y - kTipReach < y && y < tip.Y + kTipReach)
            return tip.Text;
    return QString();
}

} // namespace model
