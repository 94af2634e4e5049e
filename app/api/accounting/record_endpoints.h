#pragma once

#include "utils/query_encoder.h"

#include <QtCore/QString>

namespace palvero {

/// Where the records of one accounting record page live on the backend and how its requests
/// name them. An empty change path means the page has no such change.
struct RecordEndpoints {
    /// GET; the query is "company_id" followed by the page's own keys.
    QString listPath;
    /// The key of the list in the reply object.
    QString listKey;
    /// The query and body key of a record's id ("customer_id", "transfer_id", ...).
    QString idKey;
    /// The body key of the record in create and update requests.
    QString recordKey;
    QString createPath;
    QString updatePath;
    QString deletePath;
};

/// A detail list of a master record: GET "<listPath>?company_id=…&<masterIdKey>=…".
struct RecordDetailEndpoints {
    QString listPath;
    QString listKey;
    QString masterIdKey;
    /// Changes of a detail record, sent with "company_id" and the master's id; empty paths mean
    /// the page changes no details.
    QString idKey = {};
    QString recordKey = {};
    QString createPath = {};
    QString updatePath = {};
    QString deletePath = {};
    /// Whether detail changes carry the master's id beside "company_id" (body and delete query).
    bool changesNameMaster = true;
};

/// A list a page loads once beside its records, to name ids and fill its dialogs' choices.
struct RecordLookupEndpoint {
    QString listPath;
    QString listKey;
    /// Keys after "company_id".
    QueryEncoder::Params query;
};

/// The customers: listed by the page; created and updated by the customer dialog itself.
RecordEndpoints customerEndpoints();
/// The company's payment accounts, inactive ones included.
RecordLookupEndpoint paymentAccountsLookup();

} // namespace palvero
