// The page is an instrument, not a document: a right-click opens no browser menu, whose
// Back, Reload and Stop would act on the page itself. Text fields keep the web view's
// editing menu (cut, copy, paste).
document.addEventListener('contextmenu', ev => {
  if (!(ev.target instanceof Element && ev.target.closest('input, textarea'))) ev.preventDefault();
});
