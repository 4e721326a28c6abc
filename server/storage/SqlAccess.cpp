/*
 * Turns one database value into the C++ type a caller asks for, whatever type the database
 * reported. Int, Real and Text try their own type first, then convert the others, and read null as
 * 0 or an empty string. Every getter goes through Cell, so a wrong row or column throws
 * StorageError.
 */
#include "server/storage/SqlAccess.h"

#include <cmath>

#include "server/storage/StorageTypes.h"

namespace GameServer {

namespace {
const SqlValue& Cell(const SqlRows& rows, std::size_t row, std::size_t column) {
    if (row >= rows.rows.size() || column >= rows.rows[row].size())
        throw StorageError("SQL result has no cell " + std::to_string(row) + "," + std::to_string(column));
    return rows.rows[row][column];
}
}  // namespace

std::int64_t SqlRows::Int(std::size_t row, std::size_t column) const {
    const SqlValue& value = Cell(*this, row, column);
    if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
    // Rounds to the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (const auto* d = std::get_if<double>(&value)) return static_cast<std::int64_t>(std::llround(*d));
    if (const auto* s = std::get_if<std::string>(&value)) return std::strtoll(s->c_str(), nullptr, 10);
    return 0;
}

double SqlRows::Real(std::size_t row, std::size_t column) const {
    const SqlValue& value = Cell(*this, row, column);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
    if (const auto* s = std::get_if<std::string>(&value)) return std::strtod(s->c_str(), nullptr);
    return 0;
}

std::string SqlRows::Text(std::size_t row, std::size_t column) const {
    const SqlValue& value = Cell(*this, row, column);
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value)) return std::to_string(*d);
    return {};
}

// Tells null from a stored 0 or empty text, which the other getters return alike.
bool SqlRows::IsNull(std::size_t row, std::size_t column) const {
    return std::holds_alternative<std::nullptr_t>(Cell(*this, row, column));
}

}  // namespace GameServer
