#include "apply/page_script.hpp"

namespace korvane::runner {

// Installed in every page the application flow visits (window.__korvane). It only reads the
// page and sets form values the way a person would (input and change events), and it never
// submits anything by itself: the C++ side decides which button is pressed.
const char* const apply_page_script = R"js(
(() => {
  if (window.__korvane) return true;
  const visible = (el) => {
    if (!el || !el.isConnected) return false;
    const style = getComputedStyle(el);
    if (style.display === 'none' || style.visibility === 'hidden') return false;
    const box = el.getBoundingClientRect();
    return box.width > 0 && box.height > 0;
  };
  const clean = (text) => (text || '').replace(/\s+/g, ' ').trim();
  let counter = 0;
  const keyOf = (el) => {
    if (!el.dataset.korvaneKey) el.dataset.korvaneKey = 'k' + (++counter);
    return el.dataset.korvaneKey;
  };
  const byKey = (key) => document.querySelector('[data-korvane-key="' + CSS.escape(key) + '"]');
  const labelOf = (el) => {
    const parts = [];
    if (el.id) {
      document.querySelectorAll('label[for="' + CSS.escape(el.id) + '"]').forEach((l) => parts.push(l.innerText));
    }
    const wrapping = el.closest('label');
    if (wrapping) parts.push(wrapping.innerText);
    if (el.getAttribute('aria-label')) parts.push(el.getAttribute('aria-label'));
    const labelledBy = el.getAttribute('aria-labelledby');
    if (labelledBy) labelledBy.split(/\s+/).forEach((id) => {
      const target = document.getElementById(id);
      if (target) parts.push(target.innerText);
    });
    if (!parts.length && (el.type === 'radio' || el.type === 'checkbox')) {
      const legend = el.closest('fieldset') && el.closest('fieldset').querySelector('legend');
      if (legend) parts.push(legend.innerText);
    }
    if (!parts.length && el.placeholder) parts.push(el.placeholder);
    if (!parts.length) {
      const previous = el.previousElementSibling;
      if (previous && !['INPUT', 'SELECT', 'TEXTAREA'].includes(previous.tagName)) parts.push(previous.innerText);
    }
    return clean(parts.join(' '));
  };
  const groupLabel = (radio) => {
    const fieldset = radio.closest('fieldset');
    const legend = fieldset && fieldset.querySelector('legend');
    if (legend) return clean(legend.innerText);
    const group = radio.closest('[role=radiogroup]');
    if (group && group.getAttribute('aria-label')) return clean(group.getAttribute('aria-label'));
    return clean(radio.name);
  };
  const skipped = new Set(['hidden', 'submit', 'button', 'image', 'reset']);
  const fields = () => {
    const out = [];
    const radios = new Map();
    for (const el of document.querySelectorAll('input, select, textarea')) {
      const type = (el.type || el.tagName).toLowerCase();
      if (skipped.has(type) || el.disabled) continue;
      if (type !== 'file' && !visible(el)) continue;
      if (type === 'radio') {
        const name = el.name || keyOf(el);
        if (!radios.has(name)) {
          const field = { key: keyOf(el), type: 'radio', name, label: groupLabel(el), required: false, options: [], value: '' };
          radios.set(name, field);
          out.push(field);
        }
        const field = radios.get(name);
        field.required = field.required || el.required;
        field.options.push({ value: el.value, label: labelOf(el) || el.value });
        if (el.checked) field.value = el.value;
        continue;
      }
      const field = {
        key: keyOf(el), type, name: el.name || '', id: el.id || '', label: labelOf(el),
        placeholder: el.placeholder || '', autocomplete: el.getAttribute('autocomplete') || '',
        required: el.required || el.getAttribute('aria-required') === 'true',
        value: type === 'checkbox' ? (el.checked ? 'yes' : '') : (type === 'file' ? (el.files.length ? 'file' : '') : el.value),
        accept: el.accept || '', options: [],
      };
      if (el.tagName === 'SELECT') {
        field.type = 'select';
        for (const option of el.options) {
          if (option.value === '' && /select|choose|--/i.test(option.text)) continue;
          field.options.push({ value: option.value, label: clean(option.text) });
        }
      }
      out.push(field);
    }
    return out;
  };
  const fire = (el) => {
    el.dispatchEvent(new Event('input', { bubbles: true }));
    el.dispatchEvent(new Event('change', { bubbles: true }));
    el.dispatchEvent(new Event('blur', { bubbles: true }));
  };
  const setNative = (el, value) => {
    const prototype = el.tagName === 'TEXTAREA' ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    const setter = Object.getOwnPropertyDescriptor(prototype, 'value').set;
    setter.call(el, value);
  };
  const matches = (option, value) => {
    const wanted = clean(String(value)).toLowerCase();
    return clean(option.value).toLowerCase() === wanted || clean(option.label || option.text).toLowerCase() === wanted;
  };
  const fill = (key, value) => {
    const el = byKey(key);
    if (!el) return false;
    const type = (el.type || '').toLowerCase();
    if (type === 'radio') {
      const group = el.name ? document.querySelectorAll('input[type=radio][name="' + CSS.escape(el.name) + '"]') : [el];
      for (const radio of group) {
        if (matches({ value: radio.value, label: labelOf(radio) }, value)) {
          radio.checked = true;
          fire(radio);
          return true;
        }
      }
      return false;
    }
    if (type === 'checkbox') {
      el.checked = /^(yes|true|1|on|checked)$/i.test(String(value));
      fire(el);
      return true;
    }
    if (el.tagName === 'SELECT') {
      for (const option of el.options) {
        if (matches(option, value)) {
          el.value = option.value;
          fire(el);
          return true;
        }
      }
      return false;
    }
    el.focus();
    setNative(el, String(value));
    fire(el);
    return true;
  };
  const buttons = () => [...document.querySelectorAll('button, input[type=submit], input[type=button], a[role=button], [role=button]')]
    .filter(visible)
    .map((el) => ({ el, text: clean(el.innerText || el.value || el.getAttribute('aria-label')) }));
  const findButton = (kind) => {
    const submit = /^(submit|send|apply|finish)\b|submit application|send application|complete application/i;
    const next = /^(next|continue|proceed|save (and|&) continue)\b/i;
    for (const { el, text } of buttons()) {
      if (kind === 'next' && next.test(text)) return keyOf(el);
      if (kind === 'submit' && (submit.test(text) || (el.type === 'submit' && !next.test(text)))) return keyOf(el);
    }
    return '';
  };
  const findApplyLink = () => {
    const candidates = [...document.querySelectorAll('a[href], button, [role=button]')]
      .filter(visible)
      .map((el) => ({ el, text: clean(el.innerText || el.getAttribute('aria-label')) }))
      .filter(({ text }) => /\bapply\b|start (your )?application|i'?m interested/i.test(text) && text.length < 80);
    if (!candidates.length) return null;
    const { el, text } = candidates[0];
    return { key: keyOf(el), text, href: el.tagName === 'A' ? el.href : '' };
  };
  const jobPosting = () => {
    const found = [];
    const visit = (value) => {
      if (Array.isArray(value)) return value.forEach(visit);
      if (!value || typeof value !== 'object') return;
      const type = value['@type'];
      if (type === 'JobPosting' || (Array.isArray(type) && type.includes('JobPosting'))) found.push(value);
      ['@graph', 'itemListElement', 'item', 'mainEntity'].forEach((k) => value[k] && visit(value[k]));
    };
    document.querySelectorAll('script[type="application/ld+json"]').forEach((s) => {
      try { visit(JSON.parse(s.textContent)); } catch (e) { /* not JSON */ }
    });
    return found[0] || null;
  };
  const facts = () => {
    const posting = jobPosting();
    const organization = posting && posting.hiringOrganization;
    const place = posting && [].concat(posting.jobLocation || [])[0];
    const address = place && place.address;
    return {
      title: clean((posting && (posting.title || posting.name)) || document.title),
      company: clean((organization && (organization.name || organization)) ||
        (document.querySelector('meta[property="og:site_name"]') || {}).content || ''),
      location: clean(address ? [address.addressLocality, address.addressRegion, address.addressCountry]
        .map((p) => (p && p.name) || p).filter(Boolean).join(', ') : ''),
      url: location.href,
    };
  };
  const hasForm = () => fields().some((f) => ['email', 'file', 'tel'].includes(f.type) ||
    /name|e-?mail/i.test(f.label + ' ' + f.name));
  const confirmation = () => /thank you|application (has been )?(received|submitted|sent)|we('ve| have) received/i
    .test(document.body ? document.body.innerText : '');
  const click = (key) => {
    const el = byKey(key);
    if (!el) return false;
    el.scrollIntoView({ block: 'center' });
    el.click();
    return true;
  };
  window.__korvane = { fields, fill, findButton, findApplyLink, facts, hasForm, confirmation, click };
  return true;
})()
)js";

}  // namespace korvane::runner
