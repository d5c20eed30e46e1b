#pragma once

#include "core/Messages.h"
#include "rating/RatingFigures.h"
#include "rating/RatingNotice.h"
#include "rating/RatingRecord.h"

#include <QString>

#include <cstdint>
#include <optional>

// What a worksheet shows after a recalculation: whether the producer can be
// rated and the texts of the history grid's rate line (`suggested_rate`),
// T-yield line (`t_yield_t`) and APH field (`aph_t`). A pure function of the
// figures; the worksheet applies the decision to its grid and menu.
class RatingDisplay
{
public:
    // The edit worksheet and the new-producer worksheet word some texts differently.
    enum class Worksheet { Edit, NewProducer };
    enum class Outcome { MissingRates, FewPlantedYears, FewNonlossYears, Rated };

    struct Decision
    {
        Outcome outcome = Outcome::MissingRates;
        QString suggested_rate;
        // Set only when rated; otherwise t_yield_t and aph_t keep their texts.
        std::optional<QString> t_yield_t;
        std::optional<QString> aph_t;
        // Rated: enable m_printwrittenagreement, then m_print. Nothing disables them.
        bool enablePrintCommands = false;
        // Missing rates because the T-yield or the APH is missing: which one.
        std::optional<RatingNotice> missingFigure;
    };

    // `maxDbYear` is gl_max_db_year, the newest rate year. With a `record`,
    // also writes there which test decided, in the values it tested.
    static Decision ue_display(const RatingFigures &figures, std::optional<std::int16_t> maxDbYear,
                               Worksheet worksheet, RatingRecord *record = nullptr);

    // The decision without the texts of a rated producer's rate line, T-yield
    // line and APH field (suggested_rate empty, t_yield_t and aph_t unset), for
    // a reader that shows none of them, such as a run over the whole register.
    static Decision outcomeOf(const RatingFigures &figures);

    // The message ue_recalc shows instead of recalculating an empty history.
    static Messages::Message noRowsMessage(Worksheet worksheet);
};
