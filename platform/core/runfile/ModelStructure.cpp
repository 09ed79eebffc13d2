/*
 * Tests a stored model's structure numbers in a fixed order and returns a phrase for the first
 * that does not hold, or an empty string. Engine kind and constants are tested for every model;
 * one without codes then leaves early under looser rules, and the rest must match their
 * chromosome. The phrases begin with "its", so the caller's message supplies the subject.
 */
#include "platform/core/runfile/ModelStructure.h"

#include <cstdint>

namespace runfile {

std::string CheckModelStructure(const StoredModel& m)
{
    const auto codes = static_cast<std::int64_t>(m.Chromosome.size());
    if (m.EngineKind < 0 || m.EngineKind > kMaxEngineKind)
        return "its engine kind is " + std::to_string(m.EngineKind);
    if (m.ConstantsPerGene < 0 || m.ConstantsPerGene > kMaxModelConstantsPerGene)
        return "its number of constants per gene is " + std::to_string(m.ConstantsPerGene);
    if (codes == 0) {
        // Each factor is held to the limit before the product is formed: at most 2^20 * 2^20 =
        // 2^40, which fits 64 bits.
        if (m.Genes < 0 || m.Head < 0 || m.GeneLength < 0 || m.Genes > kMaxModelCodes || m.GeneLength > kMaxModelCodes
            || static_cast<std::int64_t>(m.Genes) * m.GeneLength > kMaxModelCodes)
            return "its structure of " + std::to_string(m.Genes) + " genes of " + std::to_string(m.GeneLength)
                   + " codes is out of range";
        return {};
    }
    if (m.Genes < 1)
        return "its number of genes is " + std::to_string(m.Genes);
    if (m.Head < 1)
        return "its head size is " + std::to_string(m.Head);
    if (m.GeneLength <= m.Head)
        return "its genes of " + std::to_string(m.GeneLength) + " codes are not longer than its head of "
               + std::to_string(m.Head);
    // Both factors are checked against the chromosome before they are
    // multiplied, so the product cannot overflow.
    const std::int64_t genes = m.Genes;
    const std::int64_t geneLength = m.GeneLength;
    // For example, 3 genes of 15 codes need a chromosome of exactly 45.
    if (genes > codes || geneLength > codes || genes * geneLength != codes)
        return "its " + std::to_string(m.Genes) + " genes of " + std::to_string(m.GeneLength)
               + " codes do not match its chromosome of " + std::to_string(codes) + " codes";
    return {};
}

} // namespace runfile
