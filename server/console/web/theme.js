// Before the first paint: the theme the operator chose last, else the system's.
(function () {
  try {
    var theme = localStorage.getItem('console-theme');
    if (theme === 'dark' || theme === 'light') document.documentElement.setAttribute('data-theme', theme);
  } catch (e) {
    // Storage refused (private mode): the system's theme stays.
  }
})();
