#pragma once

// Exact decimal amounts for the totals the server stores: each number is read from its
// shortest round-trip text, products and sums are exact, cents round half away from zero.

#include "devserver/json.h"

namespace devserver::accounting_store {

class ExactAmount final {
public:
    ExactAmount() = default;
    explicit ExactAmount(long long whole) : _units(whole) {}
    /// 400 for a value that is not a finite number.
    static ExactAmount fromJson(const Json &value, const char *key);
    static ExactAmount fromDouble(double value);

    ExactAmount operator+(const ExactAmount &other) const;
    ExactAmount operator-(const ExactAmount &other) const;
    ExactAmount operator*(const ExactAmount &other) const;
    /// Divided by 100, exactly.
    ExactAmount percent() const;
    ExactAmount cents() const;
    /// The value as a JSON number (rounded to cents first where it is a total).
    Json toJson() const;
    /// Plain text with the digits it holds ("19", "7.5").
    std::string text() const;

private:
    ExactAmount(__int128 units, int scale) : _units(units), _scale(scale) {}
    ExactAmount scaledTo(int scale) const;

    __int128 _units = 0;
    int _scale = 0;
};

} // namespace devserver::accounting_store
