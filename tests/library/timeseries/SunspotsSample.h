#pragma once
// The Sunspots sample with a model that continues the series along the line
// through its last two values: y(t) = 2 s(t - d) - s(t - 2d), so that its
// predictions can be worked out by hand.
#include "library/results/ResultsFixture.h"

#include "interfaces/IDataSet.h"
#include "library/foundation/RunHelper.h"
#include "platform/core/runfile/keys/General.h"

#include <QLocale>

#include <vector>

namespace tstest {

class SunspotsSample : public resultstest::FixedModelSample {
public:
    // False when the sample runs are not built.
    bool OpenWithRecurrence()
    {
        QLocale::setDefault(QLocale::c());
        if (!Open("Sunspots.gep"))
            return false;
        auto training = Run->GetDataset(IRun::kTraining);
        E = training->TerminalCount();
        D = foundation::RunHelper::GetParam(QLatin1String(runfile::keys::kTsDelayTime), Run.get(), 1).toLongLong();
        if (E < 2)
            return false;
        const long genes = Model->Genes();
        const long length = Model->GeneSize();
        std::vector<int> chromosome;
        namespace codes = runfile::codes;
        for (long g = 0; g < genes; ++g) {
            std::vector<int> gene(std::size_t(length), codes::VariableCode(0));
            gene[0] = resultstest::kSubtract;
            if (g == 0) {
                // a - (b - a) with a the newest input and b the one before.
                gene[1] = codes::VariableCode(int(E - 1));
                gene[2] = resultstest::kSubtract;
                gene[3] = codes::VariableCode(int(E - 2));
                gene[4] = codes::VariableCode(int(E - 1));
            }
            chromosome.insert(chromosome.end(), gene.begin(), gene.end());
        }
        QString text;
        for (std::size_t i = 0; i < chromosome.size(); ++i)
            text += (i ? QStringLiteral(",") : QString()) + QString::number(chromosome[i]);
        QString error;
        if (!Model->SetChromosomeText(text, error))
            return false;
        Run->Models()->SetCurrentModel(Model);
        foundation::RunHelper::SetParam(QLatin1String(runfile::keys::kTsIsTesting), 0, Run.get());
        return true;
    }

    // The series the training windows are cut from.
    std::vector<double> Series()
    {
        auto training = Run->GetDataset(IRun::kTraining);
        const long rows = training->Rows();
        std::vector<double> s(static_cast<std::size_t>(rows + E * D));
        for (long i = 0; i < static_cast<long>(s.size()); ++i)
            s[std::size_t(i)] = i < rows ? training->GetItem(0, int(i)) : training->GetItem(int(E), int(i - E * D));
        return s;
    }

    // The model over the training windows, then `count` values past the end.
    std::vector<double> Expected(long count)
    {
        auto training = Run->GetDataset(IRun::kTraining);
        std::vector<double> out;
        for (long j = 0; j < training->Rows(); ++j)
            out.push_back(2 * training->GetItem(int(E - 1), int(j)) - training->GetItem(int(E - 2), int(j)));
        std::vector<double> s = Series();
        for (long k = 0; k < count; ++k) {
            const std::size_t t = s.size();
            s.push_back(2 * s[t - std::size_t(D)] - s[t - 2 * std::size_t(D)]);
            out.push_back(s.back());
        }
        return out;
    }

    long E = 0;
    long D = 1;
};

} // namespace tstest
