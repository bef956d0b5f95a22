// The server's certificate as Schannel received it (with the intermediates the server sent),
// checked by the system's chain engine and its SSL policy, as the system's own HTTP clients do.

#include "core/platform/tls_server_check.hpp"

// clang-format off
#include <windows.h>
#include <wincrypt.h>
#define SECURITY_WIN32
#include <security.h>
#include <schannel.h>
// clang-format on

#include <cstdio>
#include <memory>

#include "core/platform/windows/wide_text.hpp"

namespace zenthor::platform {

namespace {

// The policy's codes are HRESULTs the C++ library has no text for.
std::string untrusted(HRESULT code) {
  const char* reason = nullptr;
  switch (code) {
    case CERT_E_CHAINING:
      reason = "its issuer is not known to this system";
      break;
    case CERT_E_UNTRUSTEDROOT:
      reason = "its root is not one this system trusts";
      break;
    case CERT_E_EXPIRED:
      reason = "it has expired or is not valid yet";
      break;
    case CERT_E_CN_NO_MATCH:
      reason = "it does not name this host";
      break;
    case CERT_E_WRONG_USAGE:
      reason = "it is not meant for a server";
      break;
    case CERT_E_REVOKED:
      reason = "it has been revoked";
      break;
    default: {
      char text[48];
      std::snprintf(text, sizeof text, "the system refused it (0x%08lx)",
                    static_cast<unsigned long>(code));
      return std::string("the server's certificate is not trusted: ") + text;
    }
  }
  return std::string("the server's certificate is not trusted: ") + reason;
}

struct ChainFree {
  void operator()(PCCERT_CHAIN_CONTEXT chain) const { ::CertFreeCertificateChain(chain); }
};
struct CertificateFree {
  void operator()(PCCERT_CONTEXT certificate) const { ::CertFreeCertificateContext(certificate); }
};

}  // namespace

std::expected<void, std::string> check_tls_server(void* security_context, std::string_view host) {
  PCCERT_CONTEXT received = nullptr;
  const SECURITY_STATUS status = ::QueryContextAttributesW(
      static_cast<PCtxtHandle>(security_context), SECPKG_ATTR_REMOTE_CERT_CONTEXT, &received);
  if (status != SEC_E_OK || received == nullptr) {
    return std::unexpected("the server sent no certificate");
  }
  std::unique_ptr<const CERT_CONTEXT, CertificateFree> certificate(received);

  LPSTR server_auth[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
  CERT_CHAIN_PARA chain_para{};
  chain_para.cbSize = sizeof chain_para;
  chain_para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  chain_para.RequestedUsage.Usage.cUsageIdentifier = 1;
  chain_para.RequestedUsage.Usage.rgpszUsageIdentifier = server_auth;
  PCCERT_CHAIN_CONTEXT built = nullptr;
  if (!::CertGetCertificateChain(nullptr, certificate.get(), nullptr, certificate->hCertStore,
                                 &chain_para, 0, nullptr, &built)) {
    return std::unexpected(untrusted(HRESULT_FROM_WIN32(::GetLastError())));
  }
  std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree> chain(built);
  // Any flaw of the chain itself ends it here: not every SSL policy reports them all (Wine's
  // passes a chain that ends before any root).
  const DWORD flaws = chain->TrustStatus.dwErrorStatus;
  if (flaws & CERT_TRUST_IS_PARTIAL_CHAIN) return std::unexpected(untrusted(CERT_E_CHAINING));
  if (flaws & CERT_TRUST_IS_UNTRUSTED_ROOT) return std::unexpected(untrusted(CERT_E_UNTRUSTEDROOT));
  if (flaws & CERT_TRUST_IS_NOT_TIME_VALID) return std::unexpected(untrusted(CERT_E_EXPIRED));
  if (flaws & CERT_TRUST_IS_REVOKED) return std::unexpected(untrusted(CERT_E_REVOKED));
  if (flaws & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) {
    return std::unexpected(untrusted(CERT_E_WRONG_USAGE));
  }
  if (flaws != CERT_TRUST_NO_ERROR) {
    return std::unexpected(untrusted(static_cast<HRESULT>(flaws)));
  }

  std::wstring server_name = utf8_to_wide_lenient(host);
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.pwszServerName = server_name.data();
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS verdict{};
  verdict.cbSize = sizeof verdict;
  if (!::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &verdict)) {
    return std::unexpected(untrusted(HRESULT_FROM_WIN32(::GetLastError())));
  }
  if (verdict.dwError != 0)
    return std::unexpected(untrusted(static_cast<HRESULT>(verdict.dwError)));
  return {};
}

}  // namespace zenthor::platform
