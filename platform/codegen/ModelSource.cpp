/*
 * Rebuilds the expression tree of each gene from the flat list of symbol codes in a model. For a
 * gene it checks the symbols, measures the part that is in use, fills one node per position while
 * working out where its children start, and then joins the nodes from the back. The node array,
 * the copied gene and the table of first children share the same index. Genes are added as they
 * are finished, so after a failure the output may hold the earlier ones.
 */
#include "platform/codegen/ModelSource.h"

namespace codegen {

namespace codes = runfile::codes;

bool BuildTrees(const ModelSource& source, std::vector<Node>& genes, std::string& error)
{
    genes.clear();
    const engine::GenomeShape& shape = source.Shape;
    if (static_cast<int>(source.Codes.size()) < shape.Length()) {
        error = "The model's chromosome is shorter than its structure.";
        return false;
    }
    const engine::SymbolSet symbols(source.Functions, source.Variables, shape.HasConstants());
    for (int g = 0; g < shape.Genes; ++g) {
        const int start = shape.GeneStart(g);
        const int length = shape.Head + shape.Tail;
        std::vector<int> gene(source.Codes.begin() + start, source.Codes.begin() + start + length);
        for (int i = 0; i < length; ++i) {
            const int code = gene[i];
            const bool known =
                symbols.IsKnown(code) || code == codes::kConstantTerminal
                || (codes::IsVariable(code) && codes::VariableIndex(code) < static_cast<int>(source.Variables));
            if (!known) {
                error = "The model holds the symbol " + std::to_string(code)
                        + ", which the run's function set and data do not define.";
                return false;
            }
        }
        // Comes after the symbol check, so the length is worked out from accepted symbols alone.
        const int orf = engine::OrfLength(symbols, gene);
        // Nodes in K-expression order; children follow from the arities.
        std::vector<Node> nodes(orf);
        std::vector<int> firstChild(orf);
        // The root is node 0, so children start at 1. For + * a b c, + claims nodes 1 and 2 and *
        // claims 3 and 4, which gives (b * c) + a.
        int next = 1, constantK = 0;
        for (int i = 0; i < orf; ++i) {
            const int code = gene[i];
            Node& n = nodes[i];
            firstChild[i] = next;
            const int arity = codes::IsFunction(code) ? symbols.Arity(code) : 0;
            next += arity;
            if (code == codes::kConstantTerminal) {
                n.Type = Node::Kind::Constant;
                // The Dc domain follows head and tail; the first constant terminal read takes its
                // first entry, the second the next.
                const int dcPos = start + length + constantK++;
                const int ci = codes::ConstantIndex(source.Codes[dcPos]);
                n.Constant = ci;
                // Constants lie gene after gene: with 10 per gene, index 3 of gene 1 is entry 13.
                const std::size_t at = static_cast<std::size_t>(g * shape.ConstantsPerGene + ci);
                if (ci < 0 || ci >= shape.ConstantsPerGene || at >= source.Constants.size()) {
                    error = "The model's constants do not fit its Dc domain.";
                    return false;
                }
                n.Value = source.Constants[at];
            } else if (codes::IsVariable(code)) {
                n.Type = Node::Kind::Variable;
                n.Code = codes::VariableIndex(code);
            } else if (arity == 0) {
                n.Type = Node::Kind::StaticUdf;
                n.Code = code;
            } else {
                n.Type = Node::Kind::Function;
                n.Code = code;
            }
        }
        // Attach children from the last node back, so that every subtree is
        // complete when it is moved into its parent.
        for (int i = orf - 1; i >= 0; --i) {
            if (nodes[i].Type != Node::Kind::Function)
                continue;
            const int arity = symbols.Arity(gene[i]);
            for (int a = 0; a < arity; ++a)
                nodes[i].Children.push_back(std::move(nodes[firstChild[i] + a]));
        }
        genes.push_back(std::move(nodes[0]));
    }
    return true;
}

} // namespace codegen
