/*
 * Holds the dictation keys in memory beside their stored copies. The constructor settles the
 * values in memory without writing, so a chord that did not decode stays in the store. A flag goes
 * through one call that writes and announces it, while a chord takes two: its setter for the value
 * in memory, then storeChord() for the stored one. That order matters, because storeChord() emits
 * changed() and a listener reading the chord back must find the new one.
 */
#include "dictation/speechshortcuts.h"

#include "core/defaults.h"
#include "dictation/dictationsettings.h"

namespace velmora {

namespace {

// A chord that is not stored, not decoded or not usable gives the same none, so a stored false
// flag without any stored chord also counts as a lost start key.
std::optional<KeyChord> readChord(const Defaults &defaults, const SettingKey<QByteArray> &key) {
    if (!defaults.isStored(key))
        return std::nullopt;
    std::optional<KeyChord> chord = KeyChord::fromJson(defaults.get(key));
    if (!chord || !chord->isUsable())
        return std::nullopt;
    return chord;
}

} // namespace

SpeechShortcuts::SpeechShortcuts(Defaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults) {
    m_toggleUsesGlobe = defaults.storedOrDefault(kToggleUsesGlobe);
    m_cancelUsesEscape = defaults.storedOrDefault(kCancelUsesEscape);
    m_toggleChord = readChord(defaults, kToggleChord);
    m_cancelChord = readChord(defaults, kCancelChord);
    // Without this there would be no key at all to start dictation.
    if (!m_toggleUsesGlobe && !m_toggleChord) {
        m_toggleUsesGlobe = true;
        m_toggleKeyLost = true;
    }
    if (m_toggleChord && m_cancelChord && *m_toggleChord == *m_cancelChord)
        m_cancelChord.reset();
}

void SpeechShortcuts::setToggleUsesGlobe(bool on) {
    if (m_defaults.update(kToggleUsesGlobe, m_toggleUsesGlobe, on))
        emit toggleUsesGlobeChanged();
    // Runs even when the flag stays the same: after the fallback it is already true, and choosing
    // the fn tap again must still clear the lost mark.
    setToggleKeyLost(false);
    emit changed();
}

void SpeechShortcuts::setToggleKeyLost(bool lost) {
    if (m_toggleKeyLost == lost)
        return;
    m_toggleKeyLost = lost;
    emit toggleKeyLostChanged();
}

void SpeechShortcuts::setCancelUsesEscape(bool on) {
    if (m_defaults.update(kCancelUsesEscape, m_cancelUsesEscape, on))
        emit cancelUsesEscapeChanged();
    emit changed();
}

void SpeechShortcuts::setToggleChord(std::optional<KeyChord> chord) {
    if (m_toggleChord == chord)
        return;
    m_toggleChord = chord;
    emit toggleChordChanged();
}

void SpeechShortcuts::setCancelChord(std::optional<KeyChord> chord) {
    if (m_cancelChord == chord)
        return;
    m_cancelChord = chord;
    emit cancelChordChanged();
}

void SpeechShortcuts::storeChord(const std::optional<KeyChord> &chord, const SettingKey<QByteArray> &key) {
    if (chord)
        m_defaults.set(key, chord->toJson());
    else
        m_defaults.reset(key);
    emit changed();
}

// Emits changed() four times; the state is sure to be wholly at its defaults only by the last one.
void SpeechShortcuts::resetToDefaults() {
    setToggleChord(std::nullopt);
    storeChord(std::nullopt, kToggleChord);
    setCancelChord(std::nullopt);
    storeChord(std::nullopt, kCancelChord);
    setToggleUsesGlobe(true);
    setCancelUsesEscape(true);
}

void SpeechShortcuts::setEditing(bool editing) {
    const bool changedValue = m_isEditing != editing;
    m_isEditing = editing;
    if (changedValue)
        emit isEditingChanged();
    emit changed();
}

} // namespace velmora
