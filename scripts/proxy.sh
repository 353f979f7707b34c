# Sourced by the set-up scripts: proxy_env holds NAME=VALUE for each proxy variable of the caller's
# environment, and for http_proxy and https_proxy apt's own proxy setting where apt has one (it is
# what apt itself prefers). sudo and `env -i` drop these variables, so they are handed on by hand to
# whatever downloads: apt, debootstrap, the Debian 13 system.
proxy_env=()
for proxy_name in http_proxy https_proxy ftp_proxy no_proxy HTTP_PROXY HTTPS_PROXY FTP_PROXY NO_PROXY; do
  [[ -z ${!proxy_name:-} ]] || proxy_env+=("$proxy_name=${!proxy_name}")
done
if command -v apt-config >/dev/null; then
  apt_http_proxy= apt_https_proxy=
  eval "$(apt-config shell apt_http_proxy Acquire::http::Proxy apt_https_proxy Acquire::https::Proxy)"
  # A later NAME=VALUE wins in env.
  for proxy_name in http https; do
    proxy_value=apt_${proxy_name}_proxy
    case ${!proxy_value,,} in
      '' | direct | false) ;;
      *) proxy_env+=("${proxy_name}_proxy=${!proxy_value}") ;;
    esac
  done
fi
