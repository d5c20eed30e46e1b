#pragma once

#include "core/Decimal.h"

#include <QDate>

#include <cstdint>
#include <optional>

// The figures of a worksheet's rating calculation, as they stand after the last
// recalculation. Decimals are exact and nullable; integers are 16-bit whole
// numbers, nullable; a null date is an invalid QDate. Numeric figures start at
// 0 in a fresh worksheet.
struct RatingFigures
{
    // County rate and transitional-yield lookups.
    Decimal id_curr_silage_r05{0};       // silage rate of span R05, newest rate year
    Decimal id_prev_silage_r05{0};       // the same, oldest rate year
    Decimal id_silage_92_rate{0};        // base-year silage rate of span R05 at 65% coverage
    Decimal id_t_yield{0};               // county T-yield in bushels, whole number
    Decimal id_aph_grain_92_ratecurr{0}; // base-year grain rate for ii_aph_curr
    Decimal id_aph_grain_92_rateprev{0}; // base-year grain rate for ii_aph_prev
    Decimal id_curr_nisilage_rate{0};    // 150% of the newest silage rate for the silage tons

    // Per-year walks over the history rows. The yield totals are 64-bit so that
    // a long history of large yields cannot overflow.
    std::optional<std::int16_t> ii_curr_plt_cnt = 0;
    std::optional<std::int64_t> ii_totyld_curr = 0;
    std::optional<std::int16_t> ii_prev_plt_cnt = 0;
    std::optional<std::int64_t> ii_totyld_prev = 0;
    std::optional<std::int16_t> ii_liab_cnt_curr = 0;
    Decimal id_totlcr_curr{0};

    // Production history yield.
    std::optional<std::int16_t> ii_aph_curr = 0;
    std::optional<std::int16_t> ii_aph_prev = 0;
    std::optional<std::int16_t> ii_guarantee_curr = 0;
    Decimal id_corn_silage_tonscurr{0};
    Decimal id_slcr_curr{0};
    std::optional<std::int16_t> ii_yield = 0;

    // Secondary calculations.
    Decimal id_bushel_loss_formulacurr{0};
    Decimal id_comparison_formulacurr{0};
    std::optional<std::int16_t> ii_nonloss_yrs = 0;

    // Rate caps and the suggested rate at the 75% coverage level.
    Decimal id_cupcap_curr{0};
    Decimal id_max_increase{0};

    // Expiration date of the written agreement's offer.
    QDate idt_expire;
};
