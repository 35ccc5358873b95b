// Links that ask for a new window open with the desktop's default handler instead: a click inside
// the body is traced to the first anchor around it, and only that anchor decides.
(() => {
  "use strict";
  const schemes = ["http://", "https://", "mailto:", "tel:"];

  const onClick = (event) => {
    let element = event.target;
    while (element && element.nodeType !== Node.ELEMENT_NODE) element = element.parentNode;
    while (element && element.localName !== "a") element = element.parentElement;
    if (!element || element.target !== "_blank") return;
    const address = element.href;
    if (typeof address !== "string" || address === "") return;
    if (!schemes.some((scheme) => address.startsWith(scheme))) return;
    event.preventDefault();
    window.SHELL_GLOBAL.invoke("opener.open_url", { url: address }).catch((reason) => {
      console.warn("the link was not opened:", reason);
    });
  };

  const attach = () => document.body.addEventListener("click", onClick);
  if (document.readyState === "interactive" || document.readyState === "complete") attach();
  else document.addEventListener("DOMContentLoaded", attach, { once: true });
})();
