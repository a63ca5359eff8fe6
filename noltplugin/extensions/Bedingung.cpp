/*
 * Holds a condition as its bare number, so a copy compares equal to its original.
 */
#include <noltplugin/extensions/Bedingung.h>

Bedingung::Bedingung(const std::int32_t nummer_) : nummer(nummer_) {}

Bedingung::Bedingung(const Bedingung& other) = default;

Bedingung& Bedingung::operator=(const Bedingung& other) = default;

Bedingung::~Bedingung() = default;
