#pragma once

#include "data/DataViewDefinition.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// A table that data is taken into and handed out of: the producers
// (`producer_info`) or their crop histories (`farm_info`). Values go in and
// come out through the table's entry definition, so a file holds what the
// worksheet shows and takes what the operator could type.
class ExchangeTable
{
public:
    enum class Kind { Producers, History };

    explicit ExchangeTable(Kind kind);
    // "producers" or "history"; nullopt for any other name.
    static std::optional<ExchangeTable> byName(const QString &name);

    Kind kind() const { return m_kind; }
    const DataViewDefinition &definition() const { return *m_definition; }
    std::shared_ptr<const DataViewDefinition> sharedDefinition() const { return m_definition; }
    QString table() const { return m_definition->updateTable; }
    QStringList columnNames() const;
    const QStringList &keyColumns() const { return m_definition->keyColumns; }
    // The history columns that name the owning producer, in the order of
    // producer_info's key; empty for the producers.
    QStringList producerColumns() const;
    // The key columns in the order rows are handed out: a producer's rows together, years ascending.
    QStringList orderColumns() const;

private:
    Kind m_kind;
    std::shared_ptr<const DataViewDefinition> m_definition;
};
