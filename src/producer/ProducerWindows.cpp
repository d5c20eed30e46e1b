/*
 * Registers three window names with the sheet factory, each with a function that builds the window
 * from a connection and a host. The two worksheets also get a WorksheetPrinting object constructed
 * on them; the selection window does not.
 */
#include "producer/ProducerWindows.h"

#include "shell/SheetFactory.h"
#include "producer/WorksheetPrinting.h"
#include "producer/w_newproducer_farm_info.h"
#include "producer/w_producer_farm_info.h"
#include "producer/w_select_producer.h"

void registerProducerWindows()
{
    SheetFactory::add(QStringLiteral("w_select_producer"),
                      [](Connection &sqlca, SheetHost *host) { return new w_select_producer(sqlca, host); });
    SheetFactory::add(QStringLiteral("w_producer_farm_info"), [](Connection &sqlca, SheetHost *host) {
        auto *sheet = new w_producer_farm_info(sqlca, host);
        new WorksheetPrinting(*sheet);
        return sheet;
    });
    SheetFactory::add(QStringLiteral("w_newproducer_farm_info"), [](Connection &sqlca, SheetHost *host) {
        auto *sheet = new w_newproducer_farm_info(sqlca, host);
        new WorksheetPrinting(*sheet);
        return sheet;
    });
}
