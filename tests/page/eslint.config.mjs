// Lint rules for the page's two scripts. Each runs as a classic script in its own
// scope (an arrow function called at once), so a stray assignment must not be able
// to create a global, and nothing may be used that neither the browser nor JUCE's
// bridge defines.
import js from '@eslint/js';
import globals from 'globals';

export default [
  js.configs.recommended,
  {
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'script',
      globals: {
        ...globals.browser,
        // JUCE's page-side interop object, installed by the web view before the page runs.
        __JUCE__: 'readonly',
      },
    },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      'no-undef': 'error',
      'no-implicit-globals': 'error',
      'no-unused-vars': ['error', { args: 'after-used', caughtErrors: 'none' }],
      'no-unreachable': 'error',
    },
  },
];
