#pragma once

#include <QtCore/QString>

namespace palvero::company_categories {

/// The categories of the company settings screen, in display order.
enum Position { Company = 0, Users = 1, Security = 2, Reports = 3, Support = 4 };
inline constexpr int kCount = 5;

/// The position a route's category text names (trimmed, any letter case); Company for any text
/// the table does not list.
int indexForCategory(const QString &text);
/// The route name of a position: "company", "users", "security", "reports", "support";
/// "company" for any other position.
QString categoryForIndex(int position);

} // namespace palvero::company_categories
