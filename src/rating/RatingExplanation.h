#pragma once

#include "rating/RatingRecord.h"
#include "rating/RatingStepResults.h"

#include <QString>

class RatingChain;

// Writes into a record what each step of a recalculation did: the lookups it
// asked with what they matched, and every figure with its formula in the
// values used. The values are the step's own results and the figures as the
// step left them; the rules' constants are written with the values the chain
// calculates with. The chain makes one for each step it records.
class RatingExplanation
{
public:
    RatingExplanation(RatingRecord &record, const RatingChain &chain) : m_record(record), m_chain(chain) {}

    // A fresh record of what the recalculation starts from.
    void start(long rowCount);
    // The steps, called after each has set its figures. The walks of
    // wf_row_functions are in the record already.
    void majorSqls(const RatingStepResults::MajorSqls &step);
    void rowFunctions();
    void aphCalcs(const RatingStepResults::AphCalcs &step);
    void secondarySqls(const RatingStepResults::SecondarySqls &step);
    void secondaryFunctions(const RatingStepResults::SecondaryFunctions &step);
    void yield();
    void cupcapFunctions(const RatingStepResults::CupcapFunctions &step);
    void finalFunctions(const RatingStepResults::FinalFunctions &step);
    void expire(const RatingStepResults::Expire &step);

    // Why a walk passed a row by: "more than ten planted years".
    static QString beyondTheLimit(const QString &years);
    // A walk's title: "The ten most recent planted years".
    static QString walkTitle(const QString &years);

private:
    void figure(const char *step, const char *name, const QString &formula, std::optional<QString> value);
    void lookup(const char *figure, const QString &soughtFor, const char *source,
                QList<RatingRecord::Condition> conditions, const RateMatch &match);
    void silageR05Lookup(const char *figure, const char *rateYear, std::optional<std::int16_t> year,
                         const RateMatch &match);
    void grainRateLookup(const char *figure, const QString &span, std::optional<std::int16_t> aph,
                         const RateMatch &match);
    void fetched(const char *name, const char *rateYear, const RateMatch &match, const Decimal &figure);
    QString fromLookup(const RateMatch &match) const;
    void aph(const char *name, const QString &label, std::optional<std::int64_t> total,
             std::optional<std::int16_t> count, std::optional<std::int16_t> aph, const Decimal &quotient);

    RatingRecord &m_record;
    const RatingChain &m_chain;
};
