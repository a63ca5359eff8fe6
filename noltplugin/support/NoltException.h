// The exception of the framework's file-system layer: an error code of the core library's
// enumeration and a German message. The core library derives its own exceptions from it, so the
// class is compiled once, into noltapi, and exported from there; the framework, plugins and hosts
// all catch the one type.
#ifndef NOLTPLUGIN_SUPPORT_NOLTEXCEPTION_H
#define NOLTPLUGIN_SUPPORT_NOLTEXCEPTION_H

#include <exception>
#include <string>

#include <noltapi/NoltTypes.h>
#include <noltapi/noltapi_export.h>

namespace nolt {
namespace exception {

class NOLTAPI_EXPORT NoltException : public std::exception {
  public:
    ~NoltException() override;
    const char* what() const noexcept override;

    NoltException(nolt_fehlercode code, const std::string& text);
    // A null text gives an empty message.
    NoltException(nolt_fehlercode code, const char* text);
    // The text-only forms carry the general error code 610001001.
    explicit NoltException(const std::string& text);
    explicit NoltException(const char* text);
    NoltException(const NoltException& other);
    NoltException& operator=(const NoltException& other);

    nolt_fehlercode getFehlercode() const;
    const std::string& getFehlertext() const;

  private:
    nolt_fehlercode m_code;
    std::string m_text;
};

}  // namespace exception
}  // namespace nolt

#endif
